#!/usr/bin/env bash
# djvu-split-document.exe, under Wine, refuses with a message and status 2
# when the call is wrong, the document is missing or no DjVu document, or
# DIR is not empty, is one that others may write in or another user's, or
# is a leftover whose marker another program holds open, and ends with
# status 1 when djvused cannot read a
# damaged document either or a page is missing; without djvused.exe, it
# splits the documents it reads itself, and refuses the others. It leaves the caller's files alone and nothing of its
# own. Of two names for one folder in a call, the second is refused; of two
# runs of one document at once, one splits it and the other refuses. /?, -h
# and --help print the usage. It speaks Russian under a Russian Windows or
# with LANGUAGE=ru, English with LANGUAGE=en or C. split-document.cmd, the shim for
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
# Cut short in its last page.
head -c $(($(stat -c %s document.djvu) - 20)) document.djvu > broken.djvu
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
expect 1 "^djvu-split-document: broken.djvu: the document is cut short; page 2 of 2, .*(djvused: \*\*\* " "$program" broken.djvu
expect 1 "empty-dir is empty again" "$program" broken.djvu empty-dir
# An existing file as the second name is a second document.
expect 2 "^djvu-split-document: a-file is not a DjVu document" "$program" document.djvu a-file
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
# refuses, or finds it already split where the first finished before it
# looked, and neither undoes the other.
for round in 1 2 3; do
  twice_at_once "${wine[@]}" cmd /c "$program" document.djvu
  if { [ "$statuses" != "0 2 " ] && [ "$statuses" != "2 0 " ] &&
    ! { [ "$statuses" = "0 0 " ] && grep -qF "already split" first.txt second.txt; }; } ||
    [ "$(cat first.txt second.txt | grep -c "saved 2 pages")" -ne 1 ] ||
    ! check_split document.djvu document-pages/output ||
    [ -e document-pages/.djvu-split-document-run ]; then
    echo "FAILED: round $round of two runs at once ended with $statuses: $(cat first.txt second.txt)" >&2
    failures=$((failures + 1))
  fi
  rm -rf document-pages
done

# Folders that others could change are not split into: an empty DIR that
# everyone may write in (mode 777, which Wine shows as Everyone's right to
# add files) and, as root, an empty one of another user's (Wine shows
# another Linux user as another SID). Nor is a leftover taken over while
# another program holds its marker open, sharing reading alone or nothing:
# that is no run, and nothing of the leftover goes.
mkdir others-may-write && chmod 777 others-may-write
expect 2 "^djvu-split-document: others may make and remove files in others-may-write, so they could change the split" \
  "$program" document.djvu others-may-write
if [ "$(id -u)" -eq 0 ]; then
  mkdir anothers && chown nobody anothers
  expect 2 "^djvu-split-document: anothers is a folder that another user made; give a folder of your own" \
    "$program" document.djvu anothers
fi
mkdir -p leftover/output
printf 'djvu-split-document run\nhost elsewhere\nprocess 1\n' > leftover/.djvu-split-document-run
echo "a page of a stopped run" > leftover/output/0001.djvu
for sharing in reading nothing; do
  "${wine[@]}" "$HOLD_OPEN_EXE" 'leftover\.djvu-split-document-run' $([ $sharing = reading ] || echo nothing) \
    > "holder-$sharing.txt" 2>&1 &
  for ((tick = 0; tick < 200; tick++)); do
    grep -q held "holder-$sharing.txt" 2> /dev/null && break
    sleep 0.05
  done
  holder=$(sed -n 's/^held by process \([0-9]*\).*/\1/p' "holder-$sharing.txt")
  [ -n "$holder" ] || fail "the marker could not be held open: $(cat "holder-$sharing.txt")"
  expect 2 "^djvu-split-document: cannot take over what a stopped run left in leftover: cannot open leftover..djvu-split-document-run: " \
    "$program" document.djvu leftover
  "${wine[@]}" taskkill /f /pid "$holder" > /dev/null || fail "taskkill could not end the holder"
  wait
done
[ "$(ls -A leftover | tr '\n' ' ')" = ".djvu-split-document-run output " ] &&
  [ "$(cat leftover/output/0001.djvu)" = "a page of a stopped run" ] ||
  { echo "FAILED: the leftover whose marker was held was changed: $(ls -AR leftover)" >&2; failures=$((failures + 1)); }

# In the user's language, from the catalogs the program carries: Russian
# under a Russian Windows (Wine's interface language follows its locale),
# and under an English one with LANGUAGE naming Russian; English where
# LANGUAGE names English or C first, whatever the interface language. What
# goes to a file is UTF-8, each line ending in CR LF.
# expect_said LOCALE LANGUAGE LINE ARGUMENT...: the program, under Wine's
# LOCALE and with LANGUAGE (empty: none), must end with status 2 and say
# first on stderr exactly LINE.
expect_said() {
  local locale=$1 language=$2 line=$3 actual=0
  shift 3
  WINE_LOCALE=$locale LANGUAGE=$language "${wine[@]}" cmd /c "$program" "$@" > stdout.txt 2> stderr.txt || actual=$?
  printf '%s\r\n' "$line" > expected.txt
  head -n 1 stderr.txt > said.txt
  if [ "$actual" != 2 ] || ! cmp -s expected.txt said.txt; then
    echo "FAILED: under $locale with LANGUAGE='$language', $program $* should end with 2 and say '$line';" \
      "it ended with $actual and said: $(cat stdout.txt stderr.txt)" >&2
    od -c said.txt | head -n 8 >&2
    failures=$((failures + 1))
  fi
}
mkdir 'Папка с книгами'
expect_said ru_RU.UTF-8 '' 'djvu-split-document: нет такого документа: missing.djvu' missing.djvu
expect_said ru_RU.UTF-8 '' 'djvu-split-document: нет такого документа: Книга Ёжика.djvu' 'Книга Ёжика.djvu'
expect_said ru_RU.UTF-8 '' 'djvu-split-document: Папка с книгами — не документ, а папка или устройство' \
  'Папка с книгами'
expect_said ru_RU.UTF-8 '' 'djvu-split-document: не указан ни один документ'
expect_said en_US.UTF-8 ru 'djvu-split-document: нет такого документа: missing.djvu' missing.djvu
expect_said en_US.UTF-8 de:ru_UA:en 'djvu-split-document: нет такого документа: missing.djvu' missing.djvu
for language in en C en_GB:ru; do
  expect_said ru_RU.UTF-8 "$language" 'djvu-split-document: no such document: missing.djvu' missing.djvu
done
# At a console: with a terminal for its input and output, Wine gives the
# program a console, which it writes to with WriteConsoleW, and shows it in
# the terminal in the locale's UTF-8. script(1) is the terminal here.
printf '%q ' "${wine[@]}" cmd /c "$program" 'Книга Ёжика.djvu' > at-console.sh
status=0
WINE_LOCALE=ru_RU.UTF-8 LANGUAGE='' script -qec 'bash at-console.sh' /dev/null < /dev/null > console.txt || status=$?
if [ "$status" -ne 2 ] || ! grep -qF 'djvu-split-document: нет такого документа: Книга Ёжика.djvu' console.txt; then
  echo "FAILED: at a console under ru_RU.UTF-8 the program ended with $status and showed: $(cat console.txt)" >&2
  failures=$((failures + 1))
fi

[ "$(cat holds-a-file/notes.txt)" = mine ] && [ "$(ls holds-a-file)" = notes.txt ] ||
  { echo "FAILED: holds-a-file was changed" >&2; failures=$((failures + 1)); }
[ "$(cat a-file)" = mine ] || { echo "FAILED: a-file was changed" >&2; failures=$((failures + 1)); }
# Nothing saved, nothing left: the same command may simply be run again.
[ -z "$(ls -A empty-dir)" ] || { echo "FAILED: a failed run left in empty-dir: $(ls -A empty-dir)" >&2; failures=$((failures + 1)); }
for refused in others-may-write anothers; do
  [ ! -e "$refused" ] || [ -z "$(ls -A "$refused")" ] ||
    { echo "FAILED: a refused run left in $refused: $(ls -A "$refused")" >&2; failures=$((failures + 1)); }
done
for refused in no-djvused broken-pages a-file-pages indirect/index-pages missing-pages; do
  [ ! -e "$refused" ] || { echo "FAILED: a refused or failed run made $refused" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
