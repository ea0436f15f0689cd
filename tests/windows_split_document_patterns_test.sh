#!/usr/bin/env bash
# djvu-split-document.exe expands * and ? in the names of documents itself,
# as a Windows program must: cmd.exe hands them over as typed. Under Wine's
# cmd.exe with the Western code page (1252), which lacks the Cyrillic and
# CJK letters of some names here:
#   *.djvu, in a folder of books named in Latin, Cyrillic and CJK letters,
#     splits every book, one at a time in the order of their names in any
#     case, and nothing else: no folder, hidden or system file that matches,
#     nor a file of another kind;
#   volumes\vol?.djvu, from the folder above, splits vol1.djvu and
#     vol2.djvu, not vol10.djvu, each named with its folder as typed;
#   a pattern that matches nothing, in the folder or in one that does not
#     exist, ends the call with status 2, naming it, and makes nothing;
#   the same from a .cmd file, with options and their values beside the
#     pattern, and its status passed on.
# Usage: windows_split_document_patterns_test.sh TOOL_EXE SPLITTER_EXE LAUNCHER_EXE SOURCE_DIR SCRATCH_DIR WINE...
set -euo pipefail

. "$(dirname "$0")/shell_test_lib.sh"
take_windows_test_arguments "$@"
# DjVuLibre's Linux tools, which check the pages, read names as UTF-8.
export LC_ALL=C.UTF-8
pages=2
failures=0

fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
cd "$scratch"
mkdir programs books volumes batch
cp "$splitter" "$djvused_exe" programs/
program=$(windows_path programs)\\djvu-split-document.exe
bash "$source_dir/tests/make-sample-document.sh" sample.djvu "$pages"

# failed MESSAGE...: counts a failure and says it, with what the run said.
failed() {
  echo "FAILED: $*; it said: $(cat said.txt 2> /dev/null)" >&2
  failures=$((failures + 1))
}

# in_cmd FOLDER COMMAND...: the command run by cmd.exe in FOLDER, under the
# Western code page; its status is left in $status, what it said in
# said.txt (its errors alone in errors.txt).
in_cmd() {
  local folder=$1
  shift
  status=0
  (cd "$folder" && WINE_LOCALE=en_US.UTF-8 "${wine[@]}" cmd /c "$@" > "$scratch/said.txt" \
    2> "$scratch/errors.txt") || status=$?
  cat errors.txt >> said.txt
}

# split_in FOLDER ARGUMENT...: djvu-split-document.exe from cmd.exe in FOLDER.
split_in() {
  local folder=$1
  shift
  in_cmd "$folder" "$program" "$@"
}

# The documents each line of said.txt says were split, in turn.
split_documents() {
  tr -d '\r' < said.txt | sed -n 's/^\(.*\): saved [0-9].* pages\? in .*/\1/p'
}

# In the order the program must take them: by name in upper case, so that
# "atlas" comes before "Book" and "азбука" before "Война", which the order
# of the characters alone would turn round.
books=("atlas.djvu" "Book.djvu" "vol1.djvu" "vol10.djvu" "vol2.djvu" "азбука.djvu" "Война и мир.djvu"
  "東京 大阪.djvu")
for book in "${books[@]}"; do cp sample.djvu "books/$book"; done
# What matches *.djvu and is no document to split: a folder, a hidden and a
# system file, which dir leaves out; and a file that does not match.
mkdir books/folder.djvu
for name in hidden.djvu system.djvu notes.txt; do cp sample.djvu "books/$name"; done
(cd books && "${wine[@]}" cmd /c attrib +h hidden.djvu && "${wine[@]}" cmd /c attrib +s system.djvu) ||
  fail "attrib could not mark the hidden and the system file"
(cd books && "${wine[@]}" cmd /c dir /b > "$scratch/dir.txt") || fail "dir failed"
for name in hidden.djvu system.djvu; do
  ! grep -q "^$name" dir.txt || fail "dir lists $name, which is meant to be hidden or system: $(cat dir.txt)"
done
before=$(ls -A books)

split_in books -j 1 '*.djvu'
[ "$status" -eq 0 ] || failed "*.djvu ended with status $status"
[ "$(split_documents)" = "$(printf '%s\n' "${books[@]}")" ] ||
  failed "*.djvu split $(split_documents | paste -sd '|'), not ${books[*]} in this order"
for book in "${books[@]}"; do
  check_split sample.djvu "books/${book%.djvu}-pages/output" || failed "*.djvu did not split $book"
done
made=$(comm -13 <(echo "$before") <(ls -A books) | paste -sd '|')
expected=$(printf '%s\n' "${books[@]%.djvu}" | sed 's/$/-pages/' | LC_ALL=C sort | paste -sd '|')
[ "$(echo "$made" | tr '|' '\n' | LC_ALL=C sort | paste -sd '|')" = "$expected" ] ||
  failed "*.djvu made $made in books, not the pages folders of the books alone"

# ? stands for one character; the folder stays as typed.
for volume in vol1 vol2 vol10; do cp sample.djvu "volumes/$volume.djvu"; done
split_in . 'volumes\vol?.djvu'
[ "$status" -eq 0 ] || failed "volumes\\vol?.djvu ended with status $status"
[ "$(split_documents)" = "$(printf 'volumes\\%s.djvu\n' vol1 vol2)" ] ||
  failed "volumes\\vol?.djvu split $(split_documents | paste -sd '|'), not volumes\\vol1.djvu and volumes\\vol2.djvu"
check_split sample.djvu volumes/vol1-pages/output || failed "volumes\\vol?.djvu did not split vol1.djvu"
check_split sample.djvu volumes/vol2-pages/output || failed "volumes\\vol?.djvu did not split vol2.djvu"
[ ! -e volumes/vol10-pages ] || failed "volumes\\vol?.djvu split vol10.djvu"

# Nothing matches: status 2, the pattern named, nothing made, and no
# document split before the refusal, not even one named after it.
cp sample.djvu volumes/other.djvu
before=$(ls -A volumes)
for pattern in '*.none' 'nowhere\*.djvu' 'volumes\книга?.djvu'; do
  split_in . "$pattern" 'volumes\other.djvu'
  [ "$status" -eq 2 ] || failed "$pattern ended with status $status, not 2"
  [ "$(tr -d '\r' < errors.txt | head -n 1)" = "djvu-split-document: no document matches $pattern" ] ||
    failed "$pattern was not refused by name"
  [ "$(ls -A volumes)" = "$before" ] || failed "$pattern made something: $(ls -A volumes | paste -sd ' ')"
done

# From a .cmd file, with options and their values before the pattern: only
# page 2 of each book, one book at a time.
for book in "Первый том.djvu" "второй том.djvu" "Third.djvu"; do cp sample.djvu "batch/$book"; done
printf '@"%s" -j 1 -p 2 --names number batch\\*.djvu\r\n@exit /b %%errorlevel%%\r\n' "$program" > split-all.cmd
printf '@"%s" -p 2 batch\\*.none\r\n@exit /b %%errorlevel%%\r\n' "$program" > split-none.cmd
in_cmd . split-all.cmd
[ "$status" -eq 0 ] || failed "split-all.cmd ended with status $status"
[ "$(split_documents)" = "$(printf 'batch\\%s\n' "Third.djvu" "второй том.djvu" "Первый том.djvu")" ] ||
  failed "split-all.cmd split $(split_documents | paste -sd '|') in that order"
for book in "Первый том" "второй том" "Third"; do
  { [ "$(ls "batch/$book-pages/output" 2> /dev/null)" = 0002.djvu ] &&
    [ "$(djvused -e n "batch/$book-pages/output/0002.djvu")" = 1 ]; } ||
    failed "split-all.cmd did not save page 2 alone of $book.djvu"
done
in_cmd . split-none.cmd
[ "$status" -eq 2 ] || failed "split-none.cmd ended with status $status, not 2"
grep -qxF "djvu-split-document: no document matches batch\\*.none"$'\r' errors.txt ||
  failed "split-none.cmd did not name batch\\*.none"

[ "$failures" -eq 0 ] || fail "$failures cases failed"
echo "*.djvu, volumes\\vol?.djvu and patterns that match nothing, from cmd.exe and from a .cmd file"
