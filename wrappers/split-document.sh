#!/usr/bin/env bash
# Splits a multi-page DjVu document into one document per page with djvused
# and djvu-split-script: DIR/output/0001.djvu, DIR/output/0002.djvu, ...
# DIR (by default NAME-pages for NAME.djvu, beside the document) must be new
# or empty: the split runs in it, so it never touches an n.txt or script.txt
# of yours, and output/ ends up holding the pages and nothing else.
# The tool is taken from $DJVU_SPLIT_SCRIPT if set, else from PATH.
# Usage: split-document.sh DOC.djvu [DIR]   (--help tells more)
# Exit status: 0 when every page was saved; 1 when djvused could not count
# the pages or save them, or saved fewer pages than the document has; 2 when
# the document, djvused or the tool is missing, or DIR exists and is not an
# empty directory. A run that saved no page leaves nothing behind.
set -euo pipefail

name=$(basename "$0")
made_work_dir=
cleaning_up=
fail() {
  # Nothing saved: what this run made goes, so that it may simply be run again.
  if [ -n "$made_work_dir" ]; then
    rm -rf "$made_work_dir"
  elif [ -n "$cleaning_up" ]; then
    rm -f n.txt script.txt
    rmdir output 2> /dev/null || true
  fi
  echo "$name: $2" >&2
  exit "$1"
}

if [ "${1:-}" = --help ] || [ "${1:-}" = -h ]; then
  cat << EOF
Splits a multi-page DjVu document into one document per page.

usage: $name DOC.djvu [DIR]

The pages go to DIR/output/0001.djvu, 0002.djvu, ...; DIR is NAME-pages
beside NAME.djvu unless given, and must be new or empty. It needs djvused
(DjVuLibre) and djvu-split-script on PATH, or the tool named in
DJVU_SPLIT_SCRIPT.
Exit status: 0 when every page was saved; 1 when djvused could not read the
document or saved only some pages; 2 when something is missing or DIR is not
empty.
EOF
  exit 0
fi
[ $# -ge 1 ] && [ $# -le 2 ] || fail 2 "usage: $name DOC.djvu [DIR]  ($name --help tells more)"
document=$1
[ -f "$document" ] || fail 2 "no such document: $document"
[ -r "$document" ] || fail 2 "cannot read $document"
document=$(cd "$(dirname "$document")" && pwd)/$(basename "$document")
work_dir=${2:-${document%.djvu}-pages}

command -v djvused >/dev/null ||
  fail 2 "djvused not found; install DjVuLibre (Debian: apt-get install djvulibre-bin)"
tool=${DJVU_SPLIT_SCRIPT:-djvu-split-script}
command -v "$tool" >/dev/null || fail 2 "$tool not found; put it on PATH or name it in DJVU_SPLIT_SCRIPT"
tool=$(command -v "$tool")

if [ -e "$work_dir" ] && { [ ! -d "$work_dir" ] || [ -n "$(ls -A "$work_dir")" ]; }; then
  fail 2 "$work_dir already exists and is not an empty directory"
fi
[ -e "$work_dir" ] || made_work_dir=$(realpath -m "$work_dir")
mkdir -p "$work_dir/output"
cd "$work_dir"
cleaning_up=yes

djvused -e n "$document" > n.txt || fail 1 "djvused could not count the pages of $document"
pages=$(tr -d '\r\n' < n.txt)
"$tool"
djvused "$document" -f script.txt || true
saved=$(find output -maxdepth 1 -name '*.djvu' | wc -l)
[ "$saved" -gt 0 ] || fail 1 "djvused could not save the pages of $document"
made_work_dir=
cleaning_up=
[ "$saved" -eq "$pages" ] || fail 1 "$document: djvused saved $saved of $pages pages, in $(pwd)/output"
echo "$document: saved $pages pages in $(pwd)/output"
