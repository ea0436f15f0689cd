#!/usr/bin/env bash
# Fresh Debian machines for the package test, never the machine itself.
#
#   debian-host.sh prepare RELEASE              make a minimal root of Debian
#                                               RELEASE (12 or 13), once
#   debian-host.sh keep RELEASE PACKAGE...      download PACKAGEs and what they
#                                               need into that root, once, to be
#                                               installed in its copies
#   debian-host.sh run RELEASE DIR COMMAND...   run COMMAND as root in a
#                                               throwaway copy of it, in DIR
#                                               (seen as /work)
#
# A root keeps apt's lists and the packages of djvulibre-bin (and of what
# keep names), downloaded but not installed, so that installing them later
# needs no download. Each run gets a copy of its own, removed afterwards.
set -euo pipefail

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project/scripts/debian-roots.sh"

usage="usage: debian-host.sh prepare RELEASE | keep RELEASE PACKAGE... | run RELEASE DIR COMMAND..."
case ${2:-} in
  12) suite=bookworm ;;
  13) suite=trixie ;;
  *) fail "$usage (RELEASE is 12 or 13)" ;;
esac
debian_root=$cache/debian$2-root

case $1 in
  prepare)
    exec 9> "$cache/lock"
    flock 9
    make_root "$debian_root" "$suite" "apt-get install -y -qq --download-only djvulibre-bin"
    ;;
  keep)
    [ $# -ge 3 ] || fail "$usage"
    [ -d "$debian_root" ] || fail "no Debian $2 root in $debian_root; run: bash $0 prepare $2"
    shift 2
    exec 9> "$cache/lock"
    flock 9
    # The root's list of what was kept says what is there already. The apt
    # lists are renewed first, as the mirror may have moved on since.
    kept=$debian_root/var/lib/apt/kept-for-tests
    missing=$(for package in "$@"; do grep -qx -- "$package" "$kept" 2>/dev/null || echo "$package"; done)
    [ -z "$missing" ] && exit 0
    echo "Downloading into $debian_root: $(echo $missing)"
    # shellcheck disable=SC2086
    bwrap --bind "$debian_root" / --proc /proc --dev /dev --perms 1777 --tmpfs /tmp \
      env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
      sh -c 'apt-get update -qq --error-on=any && apt-get install -y -qq --download-only "$@"' sh $missing &&
      echo "$missing" >> "$kept" ||
      fail "downloading $* into $debian_root failed"
    ;;
  run)
    [ $# -ge 4 ] || fail "$usage"
    [ -d "$debian_root" ] || fail "no Debian $2 root in $debian_root; run: bash $0 prepare $2"
    directory=$(realpath "$3")
    shift 3
    copy=$(mktemp -d "$cache/debian-copy.XXXXXX")
    trap 'rm -rf "$copy"' EXIT
    # Not while keep is adding to the root.
    exec 9> "$cache/lock"
    flock --shared 9
    cp -a "$debian_root/." "$copy"
    exec 9>&-
    # Not exec: the trap removes the copy once the command has ended.
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
      bwrap --bind "$copy" / --proc /proc --dev /dev --perms 1777 --tmpfs /tmp --bind "$directory" /work --chdir /work "$@"
    ;;
  *)
    fail "$usage"
    ;;
esac
