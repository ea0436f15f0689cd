#!/usr/bin/env bash
# Checks the zip for Windows.
# Usage: zip_test.sh CASE ZIP TOOL_EXE SPLITTER_EXE SOURCE_DIR SCRATCH_DIR WINE..., where CASE is one of
#   holds_exactly_its_six_files_with_crlf_text
#                        both programs, byte for byte the build's, and
#                        split-document.cmd, README.txt, README.ru.txt and
#                        LICENSE.txt with CR LF line ends, at the top, and
#                        nothing else; README.ru.txt in UTF-8 with a byte
#                        order mark; each README, for Windows users, names
#                        every file of the zip, and no file or folder of
#                        this source
#   splits_a_document_under_wine
#                        unpacked beside djvused.exe, its djvu-split-document.exe,
#                        and the split-document.cmd for old shortcuts, split
#                        a twelve-page document under Wine's cmd.exe
set -euo pipefail

case_name=$1
zip=$2
tool=$3
splitter=$4
source_dir=$5
scratch=$6
shift 6
wine=("$@")
. "$source_dir/tests/shell_test_lib.sh"

[ -f "$zip" ] || fail "no package $zip; make it first: cmake --workflow --preset win32-zip"
fresh_scratch "$scratch"
mkdir "$scratch/unpacked"
# CMake unpacks zips itself, so no unzip is needed.
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
unpacked=$scratch/unpacked

case $case_name in
  holds_exactly_its_six_files_with_crlf_text)
    listed=$(cd "$unpacked" && LC_ALL=C find . -mindepth 1 | LC_ALL=C sort)
    expected=$(printf './%s\n' LICENSE.txt README.ru.txt README.txt djvu-split-document.exe djvu-split-script.exe \
      split-document.cmd)
    [ "$listed" = "$expected" ] || fail "the zip holds: $(echo $listed)"
    cmp "$tool" "$unpacked/djvu-split-script.exe" || fail "the zipped djvu-split-script.exe is not the build's"
    cmp "$splitter" "$unpacked/djvu-split-document.exe" || fail "the zipped djvu-split-document.exe is not the build's"
    for text in LICENSE.txt README.txt README.ru.txt split-document.cmd; do
      # Every line feed follows a carriage return.
      line_feeds=$(tr -cd '\n' < "$unpacked/$text" | wc -c)
      [ "$line_feeds" -gt 0 ] || fail "$text is empty"
      [ "$line_feeds" -eq "$(grep -c $'\r$' "$unpacked/$text")" ] || fail "$text has line ends without CR"
    done
    cmp <(tr -d '\r' < "$unpacked/LICENSE.txt") "$source_dir/LICENSE" || fail "LICENSE.txt is not LICENSE"
    cmp <(tr -d '\r' < "$unpacked/README.txt") "$source_dir/packaging/README-windows.txt" ||
      fail "README.txt is not packaging/README-windows.txt"
    # UTF-8's byte order mark, which tells Windows XP's Notepad the text
    # is UTF-8, then the Russian text.
    [ "$(head -c 3 "$unpacked/README.ru.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
      fail "README.ru.txt does not begin with UTF-8's byte order mark"
    cmp <(tail -c +4 "$unpacked/README.ru.txt" | tr -d '\r') "$source_dir/packaging/README-windows.ru.txt" ||
      fail "README.ru.txt is not packaging/README-windows.ru.txt"
    iconv -f UTF-8 -t UTF-8 "$unpacked/README.ru.txt" > /dev/null || fail "README.ru.txt is not UTF-8"
    for readme in README.txt README.ru.txt; do
      for file in $listed; do
        grep -qF "${file#./}" "$unpacked/$readme" || fail "$readme does not name ${file#./}"
      done
      # Every program or text file it names is in the zip, or one that the
      # user has already (cmd.exe) or gets elsewhere (djvused.exe), or one
      # that the tool reads and writes.
      for named in $(grep -oE '[A-Za-z0-9_.-]+\.(exe|cmd|txt|bat)' "$unpacked/$readme" | sort -u); do
        case " $(echo $listed) cmd.exe djvused.exe n.txt script.txt " in
          *" ./$named "* | *" $named "*) ;;
          *) fail "$readme names $named, which the zip does not hold" ;;
        esac
      done
      # Nothing for the developers of the tool or for other systems.
      ! grep -niwE 'linux|debian|apt(-get)?|preset|cmake|root|wine|posix|tests?' "$unpacked/$readme" ||
        fail "$readme speaks of the above, which is not for Windows users"
      ! grep -nE '(wrappers|packaging|tests|scripts|src|build)/' "$unpacked/$readme" ||
        fail "$readme names paths of the source"
    done
    cmp <(tr -d '\r' < "$unpacked/split-document.cmd") <(tr -d '\r' < "$source_dir/wrappers/split-document.cmd") ||
      fail "split-document.cmd is not wrappers/split-document.cmd"
    echo "the zip holds: $(cd "$unpacked" && ls -l | tail -n +2 | awk '{ print $NF, $5 " bytes" }' | paste -sd, -)"
    ;;
  splits_a_document_under_wine)
    bash "$source_dir/scripts/windows-host.sh" prepare
    cp "$(bash "$source_dir/scripts/windows-host.sh" djvused)" "$unpacked/"
    bash "$source_dir/tests/make-sample-document.sh" "$scratch/document.djvu" 12
    cp "$scratch/document.djvu" "$scratch/shortcut.djvu"
    (cd "$scratch" && "${wine[@]}" cmd /c unpacked\\djvu-split-document.exe document.djvu) ||
      fail "djvu-split-document.exe ended with status $?"
    check_split "$scratch/document.djvu" "$scratch/document-pages/output"
    (cd "$scratch" && "${wine[@]}" cmd /c unpacked\\split-document.cmd shortcut.djvu) ||
      fail "split-document.cmd ended with status $?"
    check_split "$scratch/document.djvu" "$scratch/shortcut-pages/output"
    ;;
  *)
    fail "no such case"
    ;;
esac
