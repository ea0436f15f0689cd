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

# What the Linux tests of djvu-split-document share. A test that reads its
# program otherwise defines its own expect after sourcing this.

# expect STATUS MESSAGE_PART COMMAND...: the command ends with STATUS and its
# output (stdout and stderr) holds MESSAGE_PART.
expect() {
  local status=$1 message=$2 actual=0
  shift 2
  "$@" > said.txt 2>&1 || actual=$?
  [ "$actual" = "$status" ] && grep -qF -- "$message" said.txt ||
    fail "'$*' should end with $status and say '$message'; it ended with $actual and said: $(cat said.txt)"
}

# the_tools_script PAGES: the bytes djvu-split-script writes for PAGES.
the_tools_script() {
  local page
  for ((page = 1; page <= $1; page++)); do printf 'select %d\r\nsave-page-with  output/%04d.djvu\r\n' "$page" "$page"; done
}

# only_pages_and_script DIR PAGES: DIR holds output/ with the pages, and the
# tool's script, and nothing else.
only_pages_and_script() {
  [ "$(ls -A "$1")" = "$(printf 'output\nscript.txt')" ] || fail "$1 holds: $(ls -A "$1" | tr '\n' ' ')"
  cmp -s "$1/script.txt" <(the_tools_script "$2") || fail "$1/script.txt is not the tool's script for $2 pages"
}

# same_as_djvused_saves DOCUMENT OUTPUT_DIR [--alike]: OUTPUT_DIR holds
# exactly 0001.djvu, 0002.djvu, ... one for each page of DOCUMENT, each byte
# for byte what djvused's own save-page-with saves of that page. One djvused
# saves them all, from a script, so that the check takes a moment however
# many the pages. Neighbouring pages of DOCUMENT must differ, or a page saved
# under the wrong number could pass; but with --alike, for documents whose
# pages repeat.
same_as_djvused_saves() {
  local document=$1 output=$2 alike=${3:-} pages page saves fault=""
  pages=$(djvused -e n "$document")
  saves=$(mktemp -d saved-by-djvused.XXXXXX)
  if ! djvused "$document" -f <(for ((page = 1; page <= pages; page++)); do
    printf 'select %d; save-page-with %s/%04d.djvu\n' "$page" "$saves" "$page"
  done); then
    fault="djvused could not save the pages of $document"
  elif [ "$(ls "$output")" != "$(ls "$saves")" ]; then
    fault="$output does not hold one file for each page: $(diff <(ls "$saves") <(ls "$output") | head -4 | tr '\n' ' ' || true)"
  elif ! diff -r "$saves" "$output" > /dev/null; then
    fault="$output: pages differ from djvused's own: $(diff -rq "$saves" "$output" | head -3 || true)"
  elif [ "$alike" != --alike ] && [ -n "$(md5sum "$saves"/* | awk '$1 == last { print $2 } { last = $1 }')" ]; then
    fault="neighbouring pages of $document are alike"
  fi
  rm -rf "$saves"
  [ -z "$fault" ] || fail "$fault"
}

# wait_for_stop TRACE TRACER: until strace, started in the background as
# TRACER and writing its trace to TRACE, has stopped the program it runs,
# or a process that the program started, at a call (with
# inject=…:signal=SIGSTOP), as the trace tells, for at most 30 seconds: a
# slow machine takes longer, and a stop that is never made fails. The
# program's id is then in $pid, and the stopped process's in $stopped.
wait_for_stop() {
  local trace=$1 tracer=$2 line first process parent deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    line=$(grep -m 1 -F -- '--- stopped by SIGSTOP ---' "$trace" 2> /dev/null || true)
    if [ -n "$line" ]; then
      # TRACER's processes, each after its parent: strace (TRACER itself,
      # or the shell that runs traced), the program, what it started.
      pid=""
      while read -r process parent; do
        [ "$(ps -o comm= -p "$parent" || true)" = strace ] && pid=$process && break
      done < <(descendants_of "$tracer")
      # strace -f names the process on each line.
      read -r first _ <<< "$line"
      [[ $first =~ ^[0-9]+$ ]] && stopped=$first || stopped=$pid
      return
    fi
    kill -0 "$tracer" 2> /dev/null || fail "the run ended before strace stopped it: $(cat said.txt 2> /dev/null)"
    sleep 0.05
  done
  fail "strace stopped no process of the run in 30 seconds"
}

# descendants_of PROCESS: the processes that PROCESS started, and those that
# they started, and so on, each with its parent ("PID PARENT"), after it.
descendants_of() {
  local queue=("$1") child
  while [ ${#queue[@]} -gt 0 ]; do
    for child in $(ps -o pid= --ppid "${queue[0]}" || true); do
      echo "$child ${queue[0]}"
      queue+=("$child")
    done
    queue=("${queue[@]:1}")
  done
}

# traced STRACE_ARGUMENTS...: strace, with the sanitizers' leak check off,
# as LeakSanitizer does not work under ptrace.
traced() {
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace "$@"
}
