#!/usr/bin/env bash
# wrappers/split-document.cmd, under Wine's cmd.exe, refuses with a message
# and status 2 when the document, djvused.exe or the tool is missing or DIR
# is not empty, and ends with status 1 when djvused cannot read the document.
# It then leaves the caller's files alone.
# Usage: split_document_cmd_errors_test.sh TOOL_EXE SOURCE_DIR SCRATCH_DIR WINE...
set -euo pipefail

tool=$1
source_dir=$2
scratch=$3
shift 3
wine=("$@")
djvused_exe=$(bash "$source_dir/scripts/windows-host.sh" djvused)
failures=0
. "$(dirname "$0")/shell_test_lib.sh"

# expect STATUS MESSAGE_PART SCRIPT_FOLDER ARGUMENT...: split-document.cmd,
# run from SCRIPT_FOLDER, must end with STATUS and say on stderr a line that
# names the script and holds MESSAGE_PART (a pattern).
expect() {
  local status=$1 message=$2 folder=$3 actual=0
  shift 3
  "${wine[@]}" cmd /c "$folder\\split-document.cmd" "$@" > stdout.txt 2> stderr.txt || actual=$?
  if [ "$actual" != "$status" ] || ! grep -q "^split-document.cmd: .*$message" stderr.txt; then
    echo "FAILED: split-document.cmd in $folder with '$*' should end with $status and say '$message';" \
      "it ended with $actual and said: $(cat stdout.txt stderr.txt)" >&2
    failures=$((failures + 1))
  fi
}

fresh_scratch "$scratch"
cd "$scratch"
bash "$source_dir/tests/make-sample-document.sh" document.djvu 2
printf 'not a DjVu file' > broken.djvu
mkdir holds-a-file && echo mine > holds-a-file/n.txt
echo mine > a-file
# Beside the script: both programs, only the tool, or nothing.
mkdir complete tool-only alone
cp "$tool" "$djvused_exe" "$source_dir/wrappers/split-document.cmd" complete/
cp "$tool" "$source_dir/wrappers/split-document.cmd" tool-only/
cp "$djvused_exe" "$source_dir/wrappers/split-document.cmd" alone/

expect 2 "usage:" complete
expect 2 "usage:" complete document.djvu one two
expect 2 "no such document: missing.djvu" complete missing.djvu
expect 2 "no such document: complete" complete complete
expect 2 "holds-a-file already exists and is not an empty directory" complete document.djvu holds-a-file
expect 2 "a-file already exists and is not an empty directory" complete document.djvu a-file
expect 2 "djvused.exe not found" tool-only document.djvu no-djvused
expect 2 "djvu-split-script.exe not found; put it beside" alone document.djvu no-tool
DJVU_SPLIT_SCRIPT=no-such-tool.exe expect 2 "no-such-tool.exe not found" complete document.djvu named-tool
expect 1 "djvused could not count the pages" complete broken.djvu
mkdir empty-dir
expect 1 "djvused could not count the pages" complete broken.djvu empty-dir
# An indirect document whose second page file is gone.
mkdir indirect
djvmcvt -i document.djvu indirect index.djvu
rm indirect/page-2.djvu
expect 1 "djvused saved 1 of 2 pages, in .*indirect.index-pages.output" complete indirect\\index.djvu
for option in '/?' -h --help; do
  status=0
  "${wine[@]}" cmd /c "complete\\split-document.cmd" "$option" > stdout.txt 2> stderr.txt || status=$?
  if [ "$status" -ne 0 ] || ! grep -q "^usage: split-document.cmd DOC.djvu \[DIR\]"$'\r'"\?$" stdout.txt ||
    [ -s stderr.txt ]; then
    echo "FAILED: split-document.cmd $option ended with $status and said: $(cat stdout.txt stderr.txt)" >&2
    failures=$((failures + 1))
  fi
done

[ "$(cat holds-a-file/n.txt)" = mine ] && [ "$(ls holds-a-file)" = n.txt ] ||
  { echo "FAILED: holds-a-file was changed" >&2; failures=$((failures + 1)); }
[ "$(cat a-file)" = mine ] || { echo "FAILED: a-file was changed" >&2; failures=$((failures + 1)); }
# Nothing saved, nothing left: the same command may simply be run again.
[ -z "$(ls -A empty-dir)" ] || { echo "FAILED: a failed run left in empty-dir: $(ls -A empty-dir)" >&2; failures=$((failures + 1)); }
[ "$(ls indirect/index-pages/output)" = 0001.djvu ] ||
  { echo "FAILED: the part-way split kept: $(ls indirect/index-pages/output)" >&2; failures=$((failures + 1)); }
for refused in no-djvused no-tool named-tool document-pages broken-pages; do
  [ ! -e "$refused" ] || { echo "FAILED: a refused run made $refused" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ]
