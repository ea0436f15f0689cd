#!/usr/bin/env bash
# A fresh Debian 12 machine for the package test, never the machine itself.
#
#   debian-host.sh prepare              make a minimal Debian 12 root, once
#   debian-host.sh run DIR COMMAND...   run COMMAND as root in a throwaway
#                                       copy of it, in DIR (seen as /work)
#
# The root keeps apt's lists and the packages of djvulibre-bin, downloaded
# but not installed, so that installing it later needs no download. Each run
# gets a copy of its own, removed afterwards.
set -euo pipefail

project=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$project/scripts/debian-roots.sh"
debian_root=$cache/debian12-root

case ${1:-} in
  prepare)
    exec 9> "$cache/lock"
    flock 9
    make_root "$debian_root" bookworm "apt-get install -y -qq --download-only djvulibre-bin"
    ;;
  run)
    [ $# -ge 3 ] || fail "usage: debian-host.sh run DIR COMMAND..."
    [ -d "$debian_root" ] || fail "no Debian 12 root in $debian_root; run: bash $0 prepare"
    directory=$(realpath "$2")
    shift 2
    copy=$(mktemp -d "$cache/debian12-copy.XXXXXX")
    trap 'rm -rf "$copy"' EXIT
    cp -a "$debian_root/." "$copy"
    # Not exec: the trap removes the copy once the command has ended.
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive \
      bwrap --bind "$copy" / --proc /proc --dev /dev --perms 1777 --tmpfs /tmp --bind "$directory" /work --chdir /work "$@"
    ;;
  *)
    fail "usage: debian-host.sh prepare | run DIR COMMAND..."
    ;;
esac
