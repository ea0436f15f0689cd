#!/usr/bin/env bash
# Runs README's test command as a new user of a fresh machine would: in a
# fresh minimal Debian root (debootstrap --variant=minbase), as root, with a
# clone of this checkout's HEAD in /root and TMPDIR set, as build chroots and
# many desktops set it. The big test dependencies in ~/.cache/djvu-split-script
# are shared with the root, so that they are not built again. Takes 20 to 30
# minutes on 2 cores; needs root, debootstrap and the Debian mirror.
# Usage: scripts/fresh-debian-check.sh bookworm|trixie [LOG]
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:?usage: $0 bookworm|trixie [LOG]}
log=${2:-$PWD/build/fresh-$suite.log}
[ "$(id -u)" -eq 0 ] || { echo "$0: needs root (debootstrap, mount, chroot)" >&2; exit 1; }
. scripts/debian-roots.sh
mkdir -p "$(dirname "$log")"
root=$(mktemp -d "${TMPDIR:-/tmp}/fresh-$suite.XXXXXX")
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"  # the root's /, which the tests' plain users must pass
debootstrap --variant=minbase "$suite" "$root" "$(debian_mirror)" > "$log.debootstrap" 2>&1 ||
  fail "debootstrap failed; see $log.debootstrap"
status=0
unshare --mount --propagation private bash -euo pipefail -c '
  root=$1 source=$2 cache=$3
  # / is a mount point on a real machine; in a chroot only when made one.
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/tmp"
  mkdir -p "$root/mnt/source" "$root/root/.cache/djvu-split-script"
  mount --bind "$source" "$root/mnt/source"
  mount --bind "$cache" "$root/root/.cache/djvu-split-script"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 bash -euo pipefail -c "
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git ca-certificates > /dev/null
    git config --global --add safe.directory /mnt/source
    git clone -q /mnt/source /root/djvu-split-script
    mkdir -p /tmp/elsewhere
    cd /root/djvu-split-script
    git log --oneline -1
    TMPDIR=/tmp/elsewhere bash scripts/run-tests.sh
  "
' _ "$root" "$PWD" "$cache" > "$log" 2>&1 || status=$?
echo "README's test command on a fresh Debian $suite ended with $status; see $log"
exit "$status"
