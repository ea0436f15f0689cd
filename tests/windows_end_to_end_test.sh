#!/usr/bin/env bash
# Splits a generated twelve-page document with the Windows programs under
# Wine's cmd.exe: the tool and djvused.exe, three ways a Windows user would:
#   by_hand   README's batch lines, exactly as printed there, in a folder
#             holding the document and both programs;
#   dropped   the document dropped onto wrappers/split-document.cmd in
#             Explorer: the script started by its full path with the
#             document's as its one argument, from another folder, the
#             programs beside the script, every path with blanks and more;
#   on_path   split-document.cmd DOC DIR, the programs found on PATH.
# Each split must leave exactly 0001.djvu ... 0012.djvu, each one page that
# renders (ddjvu, on the Linux side) like its page in the source.
# Usage: windows_end_to_end_test.sh TOOL_EXE LAUNCHER_EXE SOURCE_DIR SCRATCH_DIR WINE...
set -euo pipefail

. "$(dirname "$0")/shell_test_lib.sh"
take_windows_test_arguments "$@"
pages=12

# The README's batch lines that split a document by hand, with CR LF.
readme_batch_lines() {
  awk '/^```bat$/ { block = ""; inside = 1; next }
       /^```$/ && inside { if (block ~ /djvu-split-script\.exe/ && block ~ /-f script\.txt/) printf "%s", block; inside = 0 }
       inside { block = block $0 "\r\n" }' "$source_dir/README.md"
}

fresh_scratch "$scratch"
cd "$scratch"
bash "$source_dir/tests/make-sample-document.sh" document.djvu "$pages"

# by_hand
mkdir by_hand
cp document.djvu by_hand/doc.djvu
cp "$tool" "$djvused_exe" by_hand/
readme_batch_lines > by_hand/split.cmd
[ "$(grep -c . by_hand/split.cmd)" -eq 4 ] || fail "README has no four batch lines: $(cat by_hand/split.cmd)"
# The zip's README.txt gives Windows users the same four lines.
while IFS= read -r line; do
  grep -qxF "    $line" "$source_dir/packaging/README-windows.txt" ||
    fail "packaging/README-windows.txt lacks README's batch line '$line'"
done < <(tr -d '\r' < by_hand/split.cmd)
(cd by_hand && "${wine[@]}" cmd /c split.cmd) || fail "README's batch lines ended with status $?"
check_split document.djvu by_hand/output

# dropped
programs="dropped/Program Files (x86)/DjVu tools"
documents="dropped/My documents"
mkdir -p "$programs" "$documents" "dropped/Somewhere else"
cp "$tool" "$djvused_exe" "$source_dir/wrappers/split-document.cmd" "$programs/"
cp document.djvu "$documents/A book & more.djvu"
command_line="\"$(windows_path "$programs")\\split-document.cmd\" \"$(windows_path "$documents")\\A book & more.djvu\""
status=0
(cd "dropped/Somewhere else" && COMMAND_LINE=$command_line "${wine[@]}" "$launcher" > ../said.txt) || status=$?
[ "$status" -eq 0 ] || fail "the dropped document's split ended with status $status"
said="$(windows_path "$documents")\\A book & more.djvu: saved $pages pages in $(windows_path "$documents")\\A book & more-pages\\output"
[ "$(tr -d '\r' < dropped/said.txt)" = "$said" ] || fail "split-document.cmd said '$(cat dropped/said.txt)', not '$said'"
check_split document.djvu "$documents/A book & more-pages/output"
[ -z "$(ls -A "dropped/Somewhere else")" ] || fail "the split left files in the folder it was started from"

# on_path
mkdir -p "on_path/bin" "on_path/work"
cp "$tool" "$djvused_exe" on_path/bin/
cp "$source_dir/wrappers/split-document.cmd" on_path/
cp document.djvu on_path/work/
(cd on_path/work && WINEPATH=$(windows_path ../bin) "${wine[@]}" cmd /c ..\\split-document.cmd document.djvu "the pages") ||
  fail "split-document.cmd with the programs on PATH ended with status $?"
check_split document.djvu "on_path/work/the pages/output"

echo "$pages pages split three ways, each rendering as in the source"
