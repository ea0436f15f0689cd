# Sourced by windows-host.sh and debian-host.sh: minimal Debian roots for the
# tests, made once with debootstrap into a cache outside any build tree
# ($DJVU_SPLIT_SCRIPT_CACHE, default ~/.cache/djvu-split-script) and entered
# with bubblewrap, so that the machine's own packages and apt sources stay as
# they are. Making a root needs root and the Debian mirror.

cache=${DJVU_SPLIT_SCRIPT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/djvu-split-script}
mkdir -p "$cache"

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

# The mirror the machine's apt uses.
debian_mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)$/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null |
    head -n 1)
  echo "${uri:-http://deb.debian.org/debian}"
}

# make_root ROOT SUITE SETUP: debootstraps SUITE into ROOT, unless it is
# there already, then runs the shell command SETUP inside it, as root, after
# an apt-get update. ROOT appears only once it is complete.
make_root() {
  local root=$1 suite=$2 setup=$3
  [ -d "$root" ] && return 0
  [ "$(id -u)" -eq 0 ] || fail "making $root needs root (debootstrap)"
  echo "Making a minimal Debian $suite root in $root (once; a few minutes) ..."
  local partial=$root.partial log=$root.log
  rm -rf "$partial"
  debootstrap --variant=minbase "$suite" "$partial" "$(debian_mirror)" > "$log" 2>&1 ||
    fail "debootstrap failed; see $log"
  # The archive may be a frozen snapshot whose Release file has expired.
  echo 'Acquire::Check-Valid-Until "false";' > "$partial/etc/apt/apt.conf.d/50snapshot"
  bwrap --bind "$partial" / --proc /proc --dev /dev --perms 1777 --tmpfs /tmp env DEBIAN_FRONTEND=noninteractive \
    sh -c "apt-get update -qq --error-on=any && $setup" >> "$log" 2>&1 || fail "setting up $root failed; see $log"
  mv -T "$partial" "$root"
}
