#!/usr/bin/env bash
# djvu-split-document with a fake djvused (fake_djvused.cc) that floods its
# output and errors, dies part way, prints nonsense for the count, or never
# reads its input while it writes more than a pipe holds: each run ends in
# time, splits where djvused did its work, and otherwise fails with status 1,
# djvused's words, and nothing left. The document's header says it has 2000
# files, so that the script djvused is given outgrows any pipe.
# Usage: fake_djvused_test.sh SPLITTER FAKE_DJVUSED SOURCE_DIR SCRATCH_DIR [WINE...]
# With WINE words, both programs are Windows ones, run under Wine.
set -euo pipefail

splitter=$(realpath "$1")
fake=$(realpath "$2")
source_dir=$3
scratch=$4
shift 4
wine=("$@")
. "$source_dir/tests/shell_test_lib.sh"
# The program's English, whatever the machine's locale.
export LC_ALL=C.UTF-8
unset LANGUAGE

fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
cd "$scratch"
mkdir programs
if [ ${#wine[@]} -gt 0 ]; then
  cp "$splitter" programs/djvu-split-document.exe
  cp "$fake" programs/djvused.exe
  page=$(windows_path "$source_dir/tests/fixtures/page-saved-by-djvused.djvu")
else
  cp "$fake" programs/djvused
  page=$source_dir/tests/fixtures/page-saved-by-djvused.djvu
fi
# A bundled document's header, whose directory lists 2000 files.
printf 'AT&TFORM\0\0\0\0DJVMDIRM\0\0\0\0\201\007\320' > book.djvu
failures=0

# split MODE: the program on book.djvu with the fake djvused in MODE; its
# status in $status, what it said in said.txt.
split() {
  status=0
  if [ ${#wine[@]} -gt 0 ]; then
    FAKE_DJVUSED=$1 FAKE_DJVUSED_PAGES=12 FAKE_DJVUSED_PAGE=$page \
      timeout 120 "${wine[@]}" cmd /c 'programs\djvu-split-document.exe' book.djvu > said.txt 2>&1 || status=$?
  else
    FAKE_DJVUSED=$1 FAKE_DJVUSED_PAGES=12 FAKE_DJVUSED_PAGE=$page \
      timeout 120 env PATH="$scratch/programs" "$splitter" book.djvu > said.txt 2>&1 || status=$?
  fi
}

# expect MODE STATUS MESSAGE_PART
expect() {
  split "$1"
  if [ "$status" != "$2" ] || ! grep -qF -- "$3" said.txt; then
    echo "FAILED: with a djvused that does '$1', the split should end with $2 and say '$3';" \
      "it ended with $status and said: $(head -c 600 said.txt)" >&2
    failures=$((failures + 1))
  elif [ "$2" = 0 ]; then
    [ "$(ls book-pages/output | wc -l)" -eq 12 ] && [ -f book-pages/script.txt ] &&
      [ "$(ls -A book-pages)" = "$(printf 'output\nscript.txt')" ] ||
      { echo "FAILED: '$1' left book-pages holding $(ls -A book-pages book-pages/output | tr '\n' ' ')" >&2;
        failures=$((failures + 1)); }
  elif [ -e book-pages ]; then
    echo "FAILED: '$1' left book-pages: $(ls -A book-pages | tr '\n' ' ')" >&2
    failures=$((failures + 1))
  fi
  rm -rf book-pages
}

expect "" 0 "book.djvu: saved 12 pages"
expect flood 0 "book.djvu: saved 12 pages"
expect dies 1 "djvused could not count its pages (djvused: fake djvused: dying), status 3; nothing was kept"
expect nonsense 1 "djvused could not count its pages (djvused: many pages), status 10; nothing was kept"
expect never-reads 1 "djvused could not count its pages; nothing was kept"
[ "$failures" -eq 0 ] || fail "$failures of 5 cases failed"
echo "every misbehaving djvused met in time, with a clear word"
