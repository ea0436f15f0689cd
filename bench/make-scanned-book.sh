#!/usr/bin/env bash
# Writes OUT.djvu: a book of 300 pages as a scanner and DjVu's own tools
# would make it. The licence texts Debian ships, set in type by groff and
# made a PDF by Ghostscript, are rendered bitonal at 300 dpi by pdftoppm,
# each page encoded by cjb2, and the pages bundled by djvm. (minidjvu, which
# makes dictionaries that pages share, takes about ten seconds a page at
# this size.)
# Usage: make-scanned-book.sh OUT.djvu
set -euo pipefail
out=$(realpath -m "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Enough text for 300 pages of 10-point type.
for ((copy = 0; copy < 12; copy++)); do
  for licence in GPL-3 GFDL-1.3 Apache-2.0 LGPL-3 MPL-2.0; do
    sed 's/^\./\\\&./; s/\\/\\e/g' "/usr/share/common-licenses/$licence"
    echo ".bp"
  done
done > book.txt
groff -Tps -P-pletter book.txt > book.ps
ps2pdf book.ps book.pdf
pdftoppm -mono -r 300 -l 300 book.pdf page
pages=(page-*.pbm)
[ "${#pages[@]}" -eq 300 ] || { echo "$(basename "$0"): the text made ${#pages[@]} pages, not 300" >&2; exit 1; }
for page in "${pages[@]}"; do cjb2 -dpi 300 "$page" "${page%.pbm}.djvu" && rm "$page"; done
djvm -c "$out" page-*.djvu
