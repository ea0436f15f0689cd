#!/usr/bin/env bash
# djvu-split-document.exe, under Wine, refuses with a message and status 2
# when the call is wrong, the document is missing, or DIR is
# not empty, and ends with status 1 when djvused cannot read a document or
# a page is missing; without djvused.exe, it splits the documents it reads
# itself, and refuses the others. It leaves the caller's files alone and nothing of its
# own. Of two names for one folder in a call, the second is refused; of two
# runs of one document at once, one splits it and the other refuses. /?, -h
# and --help print the usage. split-document.cmd, the shim for
# old shortcuts, says so when the program is not beside it.
# Usage: windows_split_document_errors_test.sh TOOL_EXE SPLITTER_EXE LAUNCHER_EXE SOURCE_DIR SCRATCH_DIR WINE...
set -euo pipefail

. "$(dirname "$0")/shell_test_lib.sh"
take_windows_test_arguments "$@"
failures=0

# expect STATUS MESSAGE_PART PROGRAM ARGUMENT...: PROGRAM (a Windows path)
# must end with STATUS and say on stderr a line that holds MESSAGE_PART (a
# pattern).
expect() {
  local status=$1 message=$2 program=$3 actual=0
  shift 3
  "${wine[@]}" cmd /c "$program" "$@" > stdout.txt 2> stderr.txt || actual=$?
  if [ "$actual" != "$status" ] || ! grep -q "$message" stderr.txt; then
    echo "FAILED: $program with '$*' should end with $status and say '$message';" \
      "it ended with $actual and said: $(cat stdout.txt stderr.txt)" >&2
    failures=$((failures + 1))
  fi
}

fresh_scratch "$scratch"
cd "$scratch"
bash "$source_dir/tests/make-sample-document.sh" document.djvu 2
printf 'not a DjVu file' > broken.djvu
mkdir holds-a-file empty-dir && echo mine > holds-a-file/notes.txt
echo mine > a-file
# Beside the program: djvused.exe, or nothing; the shim alone.
mkdir complete alone shim-alone
cp "$splitter" "$djvused_exe" complete/
cp "$splitter" alone/
cp "$source_dir/wrappers/split-document.cmd" shim-alone/
program='complete\djvu-split-document.exe'

expect 2 "^djvu-split-document: no document named" "$program"
expect 2 "^usage: djvu-split-document \[OPTION\]... DOC.djvu \[DIR\]" "$program"
expect 2 "^djvu-split-document: no such document: missing.djvu" "$program" missing.djvu
expect 2 "^djvu-split-document: complete is not a document but a folder" "$program" complete
expect 2 "^djvu-split-document: holds-a-file already exists and is not an empty directory" "$program" document.djvu holds-a-file
expect 2 "^djvu-split-document: no such option: -x" "$program" -x document.djvu
# Without djvused.exe, documents that the program reads itself split, an
# indirect one too; one that it leaves to djvused is refused: an indirect
# document whose directory names a page file outside its folder.
mkdir pages-beside && djvmcvt -i document.djvu pages-beside index.djvu
for document in document.djvu 'pages-beside\index.djvu'; do
  if "${wine[@]}" cmd /c 'alone\djvu-split-document.exe' "$document" no-djvused > stdout.txt 2> stderr.txt; then
    check_split document.djvu no-djvused/output && rm -r no-djvused
  else
    echo "FAILED: without djvused.exe the split of $document ended with $?: $(cat stdout.txt stderr.txt)" >&2
    failures=$((failures + 1))
  fi
done
cp "$source_dir/tests/fixtures/indirect-shared-annotations/index-naming-a-parent-folder.djvu" pages-beside/outside.djvu
expect 2 "^djvu-split-document: pages-beside.outside.djvu needs djvused, which was not found; install DjVuLibre for Windows" \
  'alone\djvu-split-document.exe' 'pages-beside\outside.djvu' no-djvused
expect 2 "^split-document.cmd: djvu-split-document.exe is not beside it" 'shim-alone\split-document.cmd' document.djvu
expect 1 "^djvu-split-document: broken.djvu: djvused could not count its pages" "$program" broken.djvu
expect 1 "empty-dir is empty again" "$program" broken.djvu empty-dir
# An existing file as the second name is a second document.
expect 1 "^djvu-split-document: a-file: djvused could not count its pages" "$program" document.djvu a-file
# An indirect document whose second page file is gone.
mkdir indirect
djvmcvt -i document.djvu indirect index.djvu
rm indirect/page-2.djvu
expect 1 "page 2 of 2, indirect.index-pages.output.0002.djvu, is missing.*; nothing was kept" "$program" indirect\\index.djvu
for option in '/?' -h --help; do
  status=0
  "${wine[@]}" cmd /c "$program" "$option" > stdout.txt 2> stderr.txt || status=$?
  if [ "$status" -ne 0 ] || ! grep -q "^usage: djvu-split-document \[OPTION\]... DOC.djvu \[DIR\]"$'\r'"\?$" stdout.txt ||
    [ -s stderr.txt ]; then
    echo "FAILED: djvu-split-document.exe $option ended with $status and said: $(cat stdout.txt stderr.txt)" >&2
    failures=$((failures + 1))
  fi
done

# One folder for two names of one document in a call: the second is refused.
rm -r document-pages  # split with a-file above
expect 2 "^djvu-split-document: DOCUMENT.DJVU would go to DOCUMENT-pages, as document.djvu does in this call" \
  "$program" document.djvu DOCUMENT.DJVU
check_split document.djvu document-pages/output || failures=$((failures + 1))
rm -r document-pages
# The same document dropped twice at once: one run splits it, the other
# refuses, and neither undoes the other.
for round in 1 2 3; do
  twice_at_once "${wine[@]}" cmd /c "$program" document.djvu
  if { [ "$statuses" != "0 2 " ] && [ "$statuses" != "2 0 " ]; } || ! check_split document.djvu document-pages/output ||
    [ -e document-pages/.djvu-split-document-run ]; then
    echo "FAILED: round $round of two runs at once ended with $statuses: $(cat first.txt second.txt)" >&2
    failures=$((failures + 1))
  fi
  rm -rf document-pages
done

[ "$(cat holds-a-file/notes.txt)" = mine ] && [ "$(ls holds-a-file)" = notes.txt ] ||
  { echo "FAILED: holds-a-file was changed" >&2; failures=$((failures + 1)); }
[ "$(cat a-file)" = mine ] || { echo "FAILED: a-file was changed" >&2; failures=$((failures + 1)); }
# Nothing saved, nothing left: the same command may simply be run again.
[ -z "$(ls -A empty-dir)" ] || { echo "FAILED: a failed run left in empty-dir: $(ls -A empty-dir)" >&2; failures=$((failures + 1)); }
for refused in no-djvused broken-pages a-file-pages indirect/index-pages missing-pages; do
  [ ! -e "$refused" ] || { echo "FAILED: a refused or failed run made $refused" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
