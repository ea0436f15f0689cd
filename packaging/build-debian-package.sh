#!/usr/bin/env bash
# Makes the Debian package as Debian does: dpkg-buildpackage -us -uc in a copy
# of SOURCE_DIR holding the files git knows (all but build/ where it is no git
# checkout), so that the checkout stays clean. Leaves in OUT_DIR the source
# package (.dsc, .tar.xz), the .deb and its debug symbols, the .buildinfo and
# the .changes, and SHA256SUMS of what a release publishes: the .deb and the
# source package.
# Usage: build-debian-package.sh SOURCE_DIR OUT_DIR
set -euo pipefail

source_dir=$(realpath "$1")
out=$(realpath "$2")
package=$(dpkg-parsechangelog --file "$source_dir/debian/changelog" --show-field Source)
version=$(dpkg-parsechangelog --file "$source_dir/debian/changelog" --show-field Version)
work=$out/dpkg-buildpackage
copy=$work/$package-$version

rm -rf "$work" "$out/${package}"_* "$out/${package}"-dbgsym_* "$out/SHA256SUMS"
mkdir -p "$copy"
if [ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ]; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$copy" -xf -
fi
# The modes git would give the files, whatever the umask: the source package
# holds them.
chmod -R u+rwX,go=rX "$copy"

(cd "$copy" && dpkg-buildpackage -us -uc --jobs-try="${CMAKE_BUILD_PARALLEL_LEVEL:-auto}")
find "$work" -maxdepth 1 -type f -exec mv -t "$out" {} +
rm -rf "$work"

cd "$out"
sha256sum "${package}_${version}.dsc" "${package}_${version}.tar.xz" \
  "${package}_${version}_$(dpkg --print-architecture).deb" > SHA256SUMS
cat SHA256SUMS
