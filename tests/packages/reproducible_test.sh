#!/usr/bin/env bash
# Builds the release artefacts twice from copies of the same source and
# checks that they are the same to the byte: the Debian source package, the
# .deb and its debug symbols, the Windows zip and the two programs in it, and
# the SHA256SUMS beside them.
# The two builds differ in everything a build must not depend on:
#   folder     two copies at different paths, of different lengths
#   umask      022 and 077
#   time zone  UTC and UTC+14 (Pacific/Kiritimati)
#   locale     C and C.UTF-8
#   user       root and nobody, where the test runs as root
#   clock      the second one 400 days ahead (libfaketime)
# Neither sets SOURCE_DATE_EPOCH: the time the artefacts carry comes from the
# source. Where they differ, diffoscope says where. A third build, with a
# SOURCE_DATE_EPOCH set as a packager would, must carry that time instead.
# Usage: reproducible_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail

source_dir=$1
scratch=$2
. "$source_dir/tests/shell_test_lib.sh"
artefacts=(deb/SHA256SUMS win32-zip/djvu-split-script.exe win32-zip/djvu-split-document.exe win32-zip/SHA256SUMS)

command -v faketime > /dev/null || fail "faketime not found: install it (Debian: apt-get install faketime)"
fresh_scratch "$scratch"
scratch=$(realpath "$scratch")

# copy_source DIR: the files git knows of (tracked, or new and not ignored),
# as they are in the work tree, so that a change is tested before it is
# committed.
copy_source() {
  mkdir -p "$1"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$1" -xf -
}

# build DIR UMASK TZ LOCALE USER CLOCK: the two release workflows, in a
# clean environment; USER and CLOCK are commands that run the build as
# another user and on another clock, or empty.
build() {
  local dir=$1 mask=$2 zone=$3 locale=$4 user=$5 clock=$6
  (cd "$dir" && umask "$mask" &&
    $user env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$dir" TZ="$zone" LC_ALL="$locale" $clock sh -ec '
      cmake --workflow --preset deb
      cmake --workflow --preset win32-zip' > "$scratch/${dir##*/}.log" 2>&1) ||
    fail "the build in $dir failed; see $scratch/${dir##*/}.log"
}

first=$scratch/a
copy_source "$first"
other_user=
if [ "$(id -u)" -eq 0 ]; then
  # nobody builds the second copy, which therefore lies where every user may
  # enter: the checkout, and so the scratch folder, may be in a private home.
  outside=$(mktemp -d /var/tmp/djvu-split-script-reproducible.XXXXXX)
  trap 'rm -rf "$outside"' EXIT
  chmod 755 "$outside"
  second=$outside/second-copy-of-the-source
  copy_source "$second"
  chown -R nobody:nogroup "$second"
  other_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  $other_user test -r "$second/CMakePresets.json" || fail "nobody cannot read the copy in $second"
else
  echo "NOTE: not run as root, so both builds run as $(id -un)"
  second=$scratch/second-copy-of-the-source
  copy_source "$second"
fi
build "$first" 022 UTC C "" ""
build "$second" 077 Pacific/Kiritimati C.UTF-8 "$other_user" "faketime -f +400d"

different=0
for name in "${artefacts[@]}" $(cd "$first/build" && ls deb/*.dsc deb/*.tar.xz deb/*.deb win32-zip/*.zip); do
  if cmp -s "$first/build/$name" "$second/build/$name"; then
    echo "same: $(sha256sum "$first/build/$name" | sed "s|$first/build/||")"
  else
    different=1
    echo "DIFFERENT: $name"
    if command -v diffoscope > /dev/null; then
      diffoscope --no-progress --text - "$first/build/$name" "$second/build/$name" | head -n 200 || true
    fi
  fi
done
[ "$different" -eq 0 ] || fail "two builds of the same source differ"

# A packager's SOURCE_DATE_EPOCH wins over the source's own time.
third=$scratch/third
copy_source "$third"
(cd "$third" && env SOURCE_DATE_EPOCH=1000000000 cmake --workflow --preset deb > "$third.log" 2>&1) ||
  fail "the build in $third failed; see $third.log"
times=$(TZ=UTC dpkg-deb --contents "$third"/build/deb/djvu-split-script_*.deb | awk '{ print $4, $5 }' | sort -u)
[ "$times" = "2001-09-09 01:46" ] || fail "with SOURCE_DATE_EPOCH=1000000000 the package's files carry: $times"
echo "SOURCE_DATE_EPOCH=1000000000 set: the package's files carry 2001-09-09 01:46 UTC"
