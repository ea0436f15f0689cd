#!/usr/bin/env bash
# djvu-split-document.exe splits documents whose names, and whose folders'
# and DIR's names, are in any script, under Wine with the ANSI code page of a
# Western (1252), a Russian (1251) and a Japanese (932) Windows; djvused.exe
# takes its arguments and its folder in that code page, which lacks most of
# these letters. Documents lie on drive D:, a folder of this test's, where
# djvused.exe can work on a hard link, or on Z:, another file system as Wine
# sees it, where the document must be copied. Each split must be page-exact
# (check_split), with no work folder left. An indirect document splits in a
# plain folder and, as the program reads it itself, in a folder the code
# page cannot name; djvused.exe cannot open that one, so with --djvused it
# must be refused with status 2, leaving nothing behind. With no djvused.exe
# beside the program or on PATH, a bundled and an indirect document named in
# Cyrillic and CJK split under the Japanese code page. A read-only document splits and stays
# read-only, with no alias left. With UTF-8 as the code page, set by a
# manifest beside each program, even that one splits.
# The program writes the pages of these documents itself, through the wide
# calls; with SPLIT_OPTIONS=--djvused, djvused.exe does, in work folders
# with plain names where it must, passing over those that others may
# change or that another user made.
# Usage: windows_split_document_names_in_any_script_test.sh TOOL_EXE SPLITTER_EXE LAUNCHER_EXE SOURCE_DIR SCRATCH_DIR WINE...
set -euo pipefail

. "$(dirname "$0")/shell_test_lib.sh"
take_windows_test_arguments "$@"
# DjVuLibre's Linux tools, which make and check the documents here, read
# file names in the locale's encoding: UTF-8, whatever this machine's is.
export LC_ALL=C.UTF-8
# Wine's Z: is the root of the Wine root, where a split into a folder on Z:
# makes its work folder.
wine_root=$(dirname "$(dirname "$djvused_exe")")/wine-root
pages=4
failures=0

fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
cd "$scratch"
mkdir programs d z
cp "$splitter" "$djvused_exe" programs/
bash "$source_dir/tests/make-sample-document.sh" sample.djvu "$pages"
program=$(windows_path programs)\\djvu-split-document.exe

# Drive D: of the tests' Wine prefix is d/ here.
prefix=$(wine_prefix)
"${wine[@]}" cmd /c exit
ln -sfn "$scratch/d" "$prefix/dosdevices/d:"

# split LOCALE DOCUMENT [DIR]: djvu-split-document.exe, from a console under
# LOCALE, with Windows paths; its status is left in $status.
split() {
  local locale=$1
  shift
  status=0
  WINE_LOCALE=$locale "${wine[@]}" cmd /c "$program" ${SPLIT_OPTIONS:-} "$@" > said.txt 2>&1 || status=$?
}

# expect_split LOCALE PATH [DIR_PATH]: a bundled document at PATH (under d/
# or z/) splits into DIR_PATH (by default NAME-pages beside it), with no
# work folder left.
expect_split() {
  local locale=$1 path=$2 pages_dir=${3:-${2%.djvu}-pages}
  mkdir -p "$(dirname "$path")"
  cp sample.djvu "$path"
  if [ $# -ge 3 ]; then
    split "$locale" "$(drive_path "$path")" "$(drive_path "$pages_dir")"
  else
    split "$locale" "$(drive_path "$path")"
  fi
  if [ "$status" -ne 0 ]; then
    echo "FAILED: $path under $locale ended with status $status: $(cat said.txt)" >&2
    failures=$((failures + 1))
  elif ! check_split sample.djvu "$pages_dir/output"; then
    echo "FAILED: $path under $locale" >&2
    failures=$((failures + 1))
  fi
  no_work_folder_left
}

# expect_indirect_split LOCALE FOLDER INDEX: an indirect document that
# djvmcvt -i makes of sample.djvu, INDEX and its files in FOLDER (under d/),
# splits into INDEX-pages beside it, with no work folder left.
expect_indirect_split() {
  local locale=$1 folder=$2 index=$3
  mkdir -p "$folder"
  djvmcvt -i sample.djvu "$folder" "$index"
  split "$locale" "$(drive_path "$folder/$index")"
  if [ "$status" -ne 0 ] || ! check_split sample.djvu "$folder/${index%.djvu}-pages/output"; then
    echo "FAILED: the indirect document $folder/$index under $locale ended with status $status: $(cat said.txt)" >&2
    failures=$((failures + 1))
  fi
  no_work_folder_left
}

# drive_path PATH: PATH as Windows sees it: d/... on D:, z/... on Z:.
drive_path() {
  case $1 in
    d/*) printf 'D:\\%s' "$(printf '%s' "${1#d/}" | tr / '\\')" ;;
    *) windows_path "$1" ;;
  esac
}

no_work_folder_left() {
  local left
  left=$(find d "$wine_root" "$prefix"/drive_c/users/*/AppData/Local/Temp -maxdepth 1 -name 'djvu-split-[0-9]*' \
    2> /dev/null)
  if [ -n "$left" ]; then
    echo "FAILED: work folders left behind: $left" >&2
    failures=$((failures + 1))
    rm -rf $left
  fi
}

# Western (ANSI 1252)
expect_split en_US.UTF-8 "d/Книга.djvu"
expect_split en_US.UTF-8 "d/Документы/Толстой & Co (1869).djvu"
expect_split en_US.UTF-8 "d/Ελληνικά/Βιβλίο.djvu" "d/Σελίδες"
expect_split en_US.UTF-8 "d/café/Lévy.djvu" "d/café/Страницы книги"
expect_split en_US.UTF-8 "z/Книги на Z/東京.djvu"
# Read-only documents, as copied from a disc or unpacked from an archive:
# by a name djvused.exe can be given, and by one it cannot, which a hard
# link that shares the read-only attribute stands in for. Either splits,
# leaves nothing but the pages and the script, and stays read-only.
for path in "z/Read-only/Plain.djvu" "z/Только чтение/Книга.djvu" "d/Только чтение/Plain.djvu" "d/Только чтение/Книга.djvu"; do
  mkdir -p "$(dirname "$path")"
  cp sample.djvu "$path"
  chmod a-w "$path"
  split en_US.UTF-8 "$(drive_path "$path")"
  left=$(ls -A "${path%.djvu}-pages" 2> /dev/null | tr '\n' ' ')
  if [ "$status" -ne 0 ] || ! check_split sample.djvu "${path%.djvu}-pages/output" || [ "$left" != "output script.txt " ] ||
    [ $((0$(stat -c %a "$path") & 0222)) -ne 0 ]; then
    echo "FAILED: the read-only $path ended with status $status, left '$left', mode $(stat -c %a "$path"): $(cat said.txt)" >&2
    failures=$((failures + 1))
  fi
done
no_work_folder_left
# Russian (ANSI 1251)
expect_split ru_RU.UTF-8 "d/Библиотека/Война и мир.djvu"
expect_split ru_RU.UTF-8 "d/Lévy & Straße/Lévy.djvu" "d/Ελληνικά σελίδες"
expect_split ru_RU.UTF-8 "d/本/日本語.djvu"
# Japanese (ANSI 932)
expect_split ja_JP.UTF-8 "d/本棚/東京 & 大阪.djvu"
expect_split ja_JP.UTF-8 "d/Lévy/Œuvres complètes.djvu" "d/ページ"
expect_split ja_JP.UTF-8 "d/Книги/Книга.djvu"

# Dropped onto the program in Explorer: one wide command line, in which
# Explorer quotes only the names that hold a blank.
mkdir -p "d/Мои документы" d/Мои
cp sample.djvu "d/Мои документы/Книга & Co.djvu"
cp sample.djvu "d/Мои/Том&Джерри.djvu"
status=0
COMMAND_LINE="\"$program\" \"D:\\Мои документы\\Книга & Co.djvu\" D:\\Мои\\Том&Джерри.djvu" \
  WINE_LOCALE=en_US.UTF-8 "${wine[@]}" "$launcher" > said.txt 2>&1 || status=$?
if [ "$status" -ne 0 ] || ! check_split sample.djvu "d/Мои документы/Книга & Co-pages/output" ||
  ! check_split sample.djvu "d/Мои/Том&Джерри-pages/output"; then
  echo "FAILED: the dropped documents ended with status $status: $(cat said.txt)" >&2
  failures=$((failures + 1))
fi
no_work_folder_left

# Indirect documents: the index and one file a page, side by side.
mkdir -p "d/Документы"
djvmcvt -i sample.djvu "d/Документы" "Индекс.djvu"
split en_US.UTF-8 "D:\\Документы\\Индекс.djvu"
if [ -n "${SPLIT_OPTIONS:-}" ]; then
  if [ "$status" -ne 2 ] || ! grep -q "is an indirect document" said.txt; then
    echo "FAILED: an indirect document in a folder the code page cannot name ended with status $status: $(cat said.txt)" >&2
    failures=$((failures + 1))
  fi
  if [ -e "d/Документы/Индекс-pages" ]; then
    echo "FAILED: the refused split left its folder behind" >&2
    failures=$((failures + 1))
  fi
elif [ "$status" -ne 0 ] || ! check_split sample.djvu "d/Документы/Индекс-pages/output"; then
  echo "FAILED: an indirect document in a Cyrillic folder that the program reads itself ended with status $status: $(cat said.txt)" >&2
  failures=$((failures + 1))
fi
no_work_folder_left
expect_indirect_split en_US.UTF-8 d/plain index.djvu

# Work folders that are not this run's to take over are passed over and
# left as they were: D:\djvu-split-1, a leftover as a stopped run leaves
# it, but in a folder that everyone may write in (mode 777, which Wine shows
# as Everyone's right to add files), and, as root, D:\djvu-split-2, the
# same of another user's. The run works in D:\djvu-split-3, and removes it.
if [ -n "${SPLIT_OPTIONS:-}" ]; then
  for number in 1 2; do
    mkdir -p "d/djvu-split-$number/output"
    printf 'djvu-split-document run\nhost elsewhere\nprocess 1\n' > "d/djvu-split-$number/.djvu-split-document-run"
    echo "not this run's" > "d/djvu-split-$number/output/0001.djvu"
  done
  chmod 777 d/djvu-split-1
  others=(d/djvu-split-1)
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody d/djvu-split-2
    others+=(d/djvu-split-2)
  else
    rm -r d/djvu-split-2
  fi
  cp sample.djvu "d/Чужие папки.djvu"
  split en_US.UTF-8 'D:\Чужие папки.djvu'
  if [ "$status" -ne 0 ] || ! check_split sample.djvu "d/Чужие папки-pages/output"; then
    echo "FAILED: beside work folders not its own, the split ended with status $status: $(cat said.txt)" >&2
    failures=$((failures + 1))
  fi
  for folder in "${others[@]}"; do
    if [ "$(ls -A "$folder" 2> /dev/null | tr '\n' ' ')" != ".djvu-split-document-run output " ] ||
      [ "$(cat "$folder/output/0001.djvu" 2> /dev/null)" != "not this run's" ]; then
      echo "FAILED: the run changed $folder, which was not its own: $(ls -AR "$folder" 2>&1)" >&2
      failures=$((failures + 1))
    fi
  done
  rm -rf d/djvu-split-1 d/djvu-split-2
  no_work_folder_left
fi

# With no djvused.exe at all, as the zip alone: documents the program reads
# itself split whatever their names, a bundled one and an indirect one, in
# Cyrillic and CJK under the Japanese code page.
if [ -z "${SPLIT_OPTIONS:-}" ]; then
  mkdir programs-alone
  cp "$splitter" programs-alone/
  with_djvused=$program
  program=$(windows_path programs-alone)\\djvu-split-document.exe
  expect_split ja_JP.UTF-8 "d/Без djvused/Книга 東京.djvu"
  expect_indirect_split ja_JP.UTF-8 "d/Без djvused/Индекс 本" "Книга 東京.djvu"
  # Two at once, each written on a thread of the program's own.
  mkdir -p "d/Без djvused/Два"
  cp sample.djvu "d/Без djvused/Два/Первая 東京.djvu"
  cp sample.djvu "d/Без djvused/Два/Вторая 大阪.djvu"
  # Wine traces each call into its DLLs, so that the threads started can be
  # counted: with no djvused.exe, no process needs threads of its pipes.
  { WINE_LOCALE=ja_JP.UTF-8 "${wine[@]/WINEDEBUG=-all/WINEDEBUG=+relay}" "$program" -j 2 \
    "D:\\Без djvused\\Два\\Первая 東京.djvu" "D:\\Без djvused\\Два\\Вторая 大阪.djvu" 2>&1 > said.txt
    echo $? > status.txt; } | grep -c '^[0-9a-f]*:Call msvcrt\._beginthreadex(' > threads.txt || true
  status=$(cat status.txt)
  if [ "$(cat threads.txt)" -ne 2 ]; then
    echo "FAILED: with no djvused.exe, -j 2 wrote on $(cat threads.txt) threads, not 2" >&2
    failures=$((failures + 1))
  fi
  if [ "$status" -ne 0 ] || ! check_split sample.djvu "d/Без djvused/Два/Первая 東京-pages/output" ||
    ! check_split sample.djvu "d/Без djvused/Два/Вторая 大阪-pages/output"; then
    echo "FAILED: with no djvused.exe, two documents at once ended with status $status: $(cat said.txt)" >&2
    failures=$((failures + 1))
  fi
  no_work_folder_left
  program=$with_djvused
fi

# UTF-8 as the ANSI code page, as Windows 10 1903 and later set it for a
# program with an activeCodePage manifest (Wine honours one beside the
# program): djvused.exe can then be given any name, even an indirect
# document's, which no other code page here lets it open.
mkdir programs-utf8
cp "$splitter" "$djvused_exe" programs-utf8/
for exe in djvu-split-document.exe djvused.exe; do
  cat > "programs-utf8/$exe.manifest" << 'MANIFEST'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly manifestVersion="1.0" xmlns="urn:schemas-microsoft-com:asm.v1">
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
    </windowsSettings>
  </application>
</assembly>
MANIFEST
done
program=$(windows_path programs-utf8)\\djvu-split-document.exe
expect_split en_US.UTF-8 "d/UTF-8/Книга & 東京.djvu"
expect_indirect_split en_US.UTF-8 "d/Документы UTF-8" "Индекс.djvu"

[ "$failures" -eq 0 ] || fail "$failures cases failed"
echo "every name split page for page, under code pages 1252, 1251, 932 and UTF-8"
