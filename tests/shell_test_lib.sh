# Sourced by every shell test, for what they all set up alike.

# fail MESSAGE...: ends the test, naming its case where it has one.
fail() {
  echo "FAILED${case_name:+ ($case_name)}: $*" >&2
  exit 1
}

# fresh_scratch DIR: an empty scratch folder DIR, whatever an earlier run
# left there.
fresh_scratch() {
  rm -rf "$1"
  mkdir -p "$1"
}

# windows_path PATH: the path as Wine's programs see it; drive Z: is the
# Linux root.
windows_path() {
  printf 'Z:%s' "$(realpath "$1" | tr / '\\')"
}

# take_windows_test_arguments TOOL_EXE SPLITTER_EXE LAUNCHER_EXE SOURCE_DIR
# SCRATCH_DIR WINE...: the arguments of the tests that split documents under
# Wine, as tool, splitter (djvu-split-document.exe), launcher, source_dir,
# scratch and the array wine; and djvused_exe, the djvused.exe of
# scripts/windows-host.sh.
take_windows_test_arguments() {
  # The program speaks the language of Wine's locale and of LANGUAGE; the
  # tests read its English, but where a case sets another.
  export LC_ALL=C.UTF-8
  unset LANGUAGE
  tool=$1
  splitter=$2
  launcher=$3
  source_dir=$4
  scratch=$5
  shift 5
  wine=("$@")
  djvused_exe=$(bash "$source_dir/scripts/windows-host.sh" djvused)
}

# wine_prefix: the WINEPREFIX among the Wine words.
wine_prefix() {
  local word
  for word in "${wine[@]}"; do
    case $word in WINEPREFIX=*) printf '%s' "${word#WINEPREFIX=}" && return 0 ;; esac
  done
  fail "no WINEPREFIX among the Wine words: ${wine[*]}"
}

# check_split DOCUMENT OUTPUT_DIR: OUTPUT_DIR must hold exactly 0001.djvu,
# 0002.djvu, ... one for each page of DOCUMENT, each a one-page document
# that renders (ddjvu) byte for byte like its page in DOCUMENT. Neighbouring
# pages of DOCUMENT must differ, or a page saved under the wrong number could
# pass. Says what is wrong and returns 1 on the first fault.
check_split() {
  local document=$1 output=$2 pages page saved renders
  pages=$(djvused -e n "$document")
  renders=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$renders'" RETURN
  local expected_names
  expected_names=$(for ((page = 1; page <= pages; page++)); do printf '%04d.djvu\n' "$page"; done)
  if [ "$(ls "$output")" != "$expected_names" ]; then
    echo "FAILED: $output holds: $(ls "$output" | tr '\n' ' ')" >&2
    return 1
  fi
  for ((page = 1; page <= pages; page++)); do
    saved=$(printf '%s/%04d.djvu' "$output" "$page")
    if [ "$(djvused -e n "$saved")" != 1 ]; then
      echo "FAILED: $saved is not a one-page document" >&2
      return 1
    fi
    ddjvu -format=pbm -page="$page" "$document" "$renders/source-$page.pbm"
    ddjvu -format=pbm "$saved" "$renders/saved-$page.pbm"
    if ! cmp -s "$renders/source-$page.pbm" "$renders/saved-$page.pbm"; then
      echo "FAILED: $saved does not render like page $page of $document" >&2
      return 1
    fi
    if [ "$page" -gt 1 ] && cmp -s "$renders/source-$page.pbm" "$renders/source-$((page - 1)).pbm"; then
      echo "FAILED: pages $((page - 1)) and $page of $document look alike" >&2
      return 1
    fi
  done
}

# give_pages_titles DOC: sets the titles of DOC's pages 1 to 8 (it needs at
# least 9 pages, the 9th with none) with djvused, and sets titled_names to
# the file names --names=title gives pages 1 to 9: in several scripts,
# with characters Windows refuses, a device's name, a line break (djvused
# reads "\n" in a title as one) and one title in two cases; and
# numbered_titled_names to those --names=number-title gives them.
give_pages_titles() {
  printf '%s\n' 'select 1; set-page-title "i"' 'select 2; set-page-title "Глава 1"' \
    'select 3; set-page-title "a/b: c?"' 'select 4; set-page-title "CON"' \
    'select 5; set-page-title "Index"' 'select 6; set-page-title "INDEX"' \
    'select 7; set-page-title "Πρόλογος 第一章 é"' 'select 8; set-page-title "two\nlines"' save |
    djvused "$1" -f /dev/stdin || fail "djvused could not give $1 its titles"
  titled_names=("i.djvu" "Глава 1.djvu" "a_b_ c_.djvu" "CON (0004).djvu" "Index (0005).djvu" "INDEX (0006).djvu"
    "Πρόλογος 第一章 é.djvu" "two lines.djvu" "0009.djvu")
  numbered_titled_names=("0001 i.djvu" "0002 Глава 1.djvu" "0003 a_b_ c_.djvu" "0004 CON.djvu" "0005 Index.djvu"
    "0006 INDEX.djvu" "0007 Πρόλογος 第一章 é.djvu" "0008 two lines.djvu" "0009.djvu")
}

# twice_at_once COMMAND...: starts COMMAND twice at once, with their output
# in first.txt and second.txt, and leaves their statuses, in the order they
# were started, in $statuses (as "0 2 ").
twice_at_once() {
  local first second pid status
  "$@" > first.txt 2>&1 &
  first=$!
  "$@" > second.txt 2>&1 &
  second=$!
  statuses=""
  for pid in $first $second; do
    status=0
    wait "$pid" || status=$?
    statuses+="$status "
  done
}

# use_locales NAME...: the glibc locales NAME (such as ru_RU.UTF-8), made
# once by localedef into the test cache and found through LOCPATH, so that a
# test speaks a language the machine need not have set up. localedef takes
# the locales' sources from the locales package.
use_locales() {
  local folder=${DJVU_SPLIT_SCRIPT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/djvu-split-script}/locales
  local name making
  mkdir -p "$folder"
  for name in "$@"; do
    [ -e "$folder/$name/LC_MESSAGES" ] && continue
    making=$(mktemp -d "$folder/.making.XXXXXX")
    localedef -i "${name%%.*}" -f "${name#*.}" "$making/$name" > "$making/said.txt" 2>&1 ||
      fail "localedef cannot make the locale $name (is the locales package installed?): $(cat "$making/said.txt")"
    # Where a test running beside this one made it first, its copy stays.
    mv -T "$making/$name" "$folder/$name" 2> /dev/null || true
    rm -rf "$making"
  done
  export LOCPATH=$folder
}
