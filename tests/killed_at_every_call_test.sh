#!/usr/bin/env bash
# djvu-split-document killed (SIGKILL, which strace puts in) at each of its
# system calls on files and descriptors in turn (strace's %file and %desc)
# from the first that names the document or DIR, one call name at a time
# and the Nth call of that name, N counted up until the run is no longer
# killed; after each, the same command, untraced, must end with status 0
# (splitting, taking over what the killed run left, or finding the split
# finished), with DIR holding exactly the pages, each byte for byte what
# djvused's own save-page-with saves, and the tool's script: nothing more,
# no marker. Five runs are swept so: a new split of a 3-page
# document, the take-over of a killed run's leftover, --names=title, and
# --djvused twice: with the program alone traced (djvused, left running when
# the program is killed, is waited for before the same command runs again),
# so that every call of the program is reached, and with djvused traced and
# killed too. strace counts each process's calls apart: where both trace,
# the one that comes to its Nth call of a name first is killed. As root,
# the runs work on a tmpfs of the test's own, where the program's syncs
# cost nothing, so that the sweep takes seconds whatever the disk.
# Usage: killed_at_every_call_test.sh PROGRAM SOURCE_DIR SCRATCH_DIR
set -euo pipefail

export LC_ALL=C.UTF-8
unset LANGUAGE
program=$(realpath "$1")
source_dir=$(realpath "$2")
scratch=$3
. "$source_dir/tests/shell_test_lib.sh"

command -v strace > /dev/null || fail "strace not found"
if [ "$(id -u)" -eq 0 ] && [ -z "${IN_MOUNT_NAMESPACE:-}" ]; then
  # A mount namespace of its own: the tmpfs goes with the test.
  exec unshare --mount --propagation private env IN_MOUNT_NAMESPACE=1 bash "$0" "$@"
fi
fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
if [ -n "${IN_MOUNT_NAMESPACE:-}" ]; then
  mount -t tmpfs -o size=64m tmpfs "$scratch"
else
  echo "not root: the runs work on the disk, whose syncs may take minutes"
fi
cd "$scratch"

marker=.djvu-split-document-run

# what_a_split_holds FOLDER DOCUMENT NAME...: FOLDER as a whole split of
# DOCUMENT holds it: output with each page as djvused saves it, under NAME
# in turn, and the tool's script.
what_a_split_holds() {
  local folder=$1 document=$2 page=0 name
  shift 2
  mkdir -p "$folder/output"
  for name in "$@"; do
    page=$((page + 1))
    djvused "$document" -e "select $page; save-page-with $folder/output/$name"
  done
  the_tools_script "$#" > "$folder/script.txt"
}

# no_djvused_in DIR: waits until no djvused works in DIR or a folder of it,
# for at most 30 seconds.
no_djvused_in() {
  local process cwd left deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    left=""
    for process in $(pgrep -x djvused || true); do
      cwd=$(readlink "/proc/$process/cwd" 2> /dev/null) || continue
      case $cwd in "$1" | "$1"/* | "$1 (deleted)") left+=" $process" ;; esac
    done
    [ -z "$left" ] && return
    sleep 0.02
  done
  fail "djvused still works in $1:$left"
}

bash "$source_dir/tests/make-sample-document.sh" document.djvu 3
cp document.djvu titled.djvu
printf '%s\n' 'select 1; set-page-title "One"' 'select 2; set-page-title "Two"' \
  'select 3; set-page-title "Three"' save | djvused titled.djvu -f /dev/stdin
what_a_split_holds numbered-split document.djvu 0001.djvu 0002.djvu 0003.djvu
what_a_split_holds titled-split titled.djvu One.djvu Two.djvu Three.djvu
cmp -s numbered-split/output/0001.djvu numbered-split/output/0002.djvu && fail "pages 1 and 2 are alike"

# Before each run: nothing, or what a run killed after its first two pages
# leaves.
nothing() { rm -rf document-pages titled-pages; }
a_leftover() {
  nothing
  mkdir -p document-pages/output
  printf 'djvu-split-document run\nhost elsewhere\nprocess 1\n' > "document-pages/$marker"
  cp numbered-split/output/0001.djvu numbered-split/output/0002.djvu document-pages/output/
}

# sweep WHAT BEFORE FOLLOW SPLIT DIR COMMAND...: COMMAND, whose last word
# is the document, after BEFORE, killed at each of its calls, FOLLOW (-f:
# with its threads and the processes it starts; or -p: alone) saying what
# strace traces; after each, COMMAND again must end 0, DIR then holding what
# the folder SPLIT holds.
sweep() {
  local what=$1 before=$2 follow=$3 split=$4 dir=$5 name calls=0 count skipped first number status killed
  shift 5
  local document=${!#}
  local trace_options=(-qq)
  [ "$follow" = -f ] && trace_options+=(-f)
  "$before"
  traced "${trace_options[@]}" -o survey.trace -e trace=%file,%desc "$@" > said.txt 2>&1 ||
    fail "$what: the traced run failed: $(cat said.txt)"
  [ "$follow" = -f ] || no_djvused_in "$scratch/$dir"
  diff -r "$split" "$dir" > /dev/null || fail "$what: the traced run did not split: $(diff -rq "$split" "$dir")"
  # The calls before the first that names the document or DIR (the
  # loader's, the sanitizers', the search for djvused) have touched neither:
  # the kills begin there, which keeps a sanitized build's sweep short.
  first=$(awk -v document="$document\"" -v dir="\"$dir" \
    '!/^([0-9]+ +)?execve\(/ && (index($0, document) || index($0, dir)) { print NR; exit }' survey.trace)
  [ -n "$first" ] || fail "$what: the traced run never named $document or $dir"
  for name in $(sed -nE 's/^([0-9]+ +)?([a-z0-9_]+)\(.*/\2/p' survey.trace | sort -u); do
    count=$(grep -cE "^([0-9]+ +)?$name\(" survey.trace || true)
    skipped=$(head -n $((first - 1)) survey.trace | grep -cE "^([0-9]+ +)?$name\(" || true)
    for ((number = skipped + 1; ; number++)); do
      [ "$number" -le $((count + 20)) ] || fail "$what: still killed at $name #$number, past the $count calls made"
      "$before"
      traced "${trace_options[@]/-qq/-q}" -o killed.trace -e trace="$name" -e inject="$name:signal=KILL:when=$number" \
        "$@" > killed-said.txt 2>&1 || true
      [ "$follow" = -f ] || no_djvused_in "$scratch/$dir"
      killed=no
      grep -qF "+++ killed by SIGKILL" killed.trace && killed=yes
      status=0
      "$@" > said.txt 2>&1 || status=$?
      [ "$status" -eq 0 ] ||
        fail "$what: killed at $name #$number, the same command then ended with $status: $(cat said.txt) (the killed run said: $(cat killed-said.txt))"
      diff -r "$split" "$dir" > /dev/null ||
        fail "$what: killed at $name #$number, the same command then left: $(diff -rq "$split" "$dir" | head -3 || true); it said: $(cat said.txt)"
      # The folders are the user's as any new ones are, not the run's alone.
      [ "$(stat -c %a "$dir" "$dir/output" | tr '\n' ' ')" = "$usual_modes" ] ||
        fail "$what: killed at $name #$number, the same command then left $dir and its output of modes $(stat -c %a "$dir" "$dir/output" | tr '\n' ' ')"
      [ "$killed" = yes ] || break
      calls=$((calls + 1))
    done
  done
  [ "$calls" -gt 50 ] || fail "$what: killed at only $calls calls"
  echo "$what: killed at $calls calls, each followed by a whole split"
}

# The modes of DIR and of its output once a split is finished: those of
# any new folder under the umask.
usual=$(printf '%o' $((0777 & ~$(umask))))
usual_modes="$usual $usual "
sweep "a new split" nothing -f numbered-split document-pages "$program" document.djvu
sweep "a take-over" a_leftover -f numbered-split document-pages "$program" document.djvu
sweep "--names=title" nothing -f titled-split titled-pages "$program" --names=title titled.djvu
sweep "--djvused" nothing -p numbered-split document-pages "$program" --djvused document.djvu
sweep "--djvused, with djvused" nothing -f numbered-split document-pages "$program" --djvused document.djvu
echo "killed at every call: passed"
