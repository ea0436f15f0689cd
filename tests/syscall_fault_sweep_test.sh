#!/usr/bin/env bash
# Fails the built tool's real system calls, one call at a time, with strace.
# Usage: syscall_fault_sweep_test.sh TOOL SCRATCH_DIR
#
# A traced run on a count of 3 with a stale script.txt lists the calls the
# tool makes on its two files (strace -P counts no call of the loader's or of
# a sanitizer's). Then, for every such call and every K from 1 to the number
# of times the run makes it:
#   - EINTR once at K, where the call's manual page lists EINTR: the run must
#     be exactly as without a fault;
#   - EIO, and ENOSPC (write), EACCES (opening), EBUSY and EPERM (removal),
#     once at K and from K on: status 0, silence, n.txt gone exactly when its unlink
#     succeeded, and script.txt one of the outcomes the tool allows (see
#     check_script);
#   - a write that reports taking only its first bytes: the rest must be
#     offered again, and no later line added.
# Calls are known by what they do, not by one C library's choice of system
# call: glibc 2.36 makes fstat a newfstatat, glibc 2.41 an fstat, and another
# library may use statx, open or unlinkat.
set -euo pipefail

command -v strace > /dev/null || { echo "strace not found: install it (Debian: apt-get install strace)" >&2; exit 1; }

tool=$(realpath "$1")
scratch=$2
. "$(dirname "$0")/shell_test_lib.sh"

count=3
lines_in_script=$((2 * count))
# Longer than the new script, so that a missing truncation shows.
stale=$(printf 'select 1\r\nsave-page-with  output/0001.djvu\r\nstale%.0s' {1..20})
# role_of CALL: what the system call CALL does for the tool.
role_of() {
  case $1 in
    open | openat | openat2 | creat) echo opening ;;
    fstat | fstat64 | newfstatat | fstatat64 | statx | stat | stat64 | lstat | lstat64) echo stat ;;
    unlink | unlinkat) echo removal ;;
    ftruncate | ftruncate64) echo truncation ;;
    *) echo "$1" ;;
  esac
}
# What their manual pages list EINTR for; removal and the stat family are
# never interrupted.
interruptible=" opening read write close truncation "

runs=0
faults=0
failures=0

# Counts the failure, where the library's fail would end the sweep.
fail() {
  echo "FAILED (inject=$injection): $*" >&2
  failures=$((failures + 1))
}

# script_lines FIRST LAST: lines FIRST to LAST of the script for the count.
script_lines() {
  awk -v first="$1" -v last="$2" -v pages="$count" 'BEGIN {
    for (page = 1; page <= pages; page++) {
      if (2 * page - 1 >= first && 2 * page - 1 <= last) printf "select %d\r\n", page
      if (2 * page >= first && 2 * page <= last) printf "save-page-with  output/%04d.djvu\r\n", page
    }
  }'
}

# script_is WHAT...: script.txt must hold exactly what the command WHAT prints.
script_is() {
  "$@" > "$scratch/expected.txt"
  local difference
  difference=$(cmp "$scratch/expected.txt" "$work/script.txt" 2>&1) ||
    fail "script.txt ($(wc -c < "$work/script.txt") bytes) is not the expected $(wc -c < "$scratch/expected.txt") bytes: $difference"
}

# run_tool INJECTION: runs the tool in a fresh folder holding n.txt and the stale
# script, with strace injecting INJECTION (or nothing, if empty). Leaves the
# folder in $work and strace's log in $log.
run_tool() {
  injection=$1
  work=$scratch/work
  log=$scratch/strace.log
  rm -rf "$work"
  mkdir -p "$work"
  printf '%s' "$count" > "$work/n.txt"
  printf '%s' "$stale" > "$work/script.txt"
  local inject=() status=0
  [ -z "$injection" ] || inject=(-e "inject=$injection")
  # LeakSanitizer cannot work under ptrace; the other tests check for leaks.
  # strace speaks on its own stderr, so the tool's is redirected apart.
  (cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
    strace -qq -o "$log" -P n.txt -P script.txt "${inject[@]}" \
    sh -c 'exec "$0" > ../stdout.txt 2> ../stderr.txt' "$tool" 2> ../strace-stderr.txt) || status=$?
  runs=$((runs + 1))
  local injected
  injected=$(grep -c '(INJECTED)$' "$log" || true)
  faults=$((faults + injected))
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ ! -s "$scratch/stdout.txt" ] && [ ! -s "$scratch/stderr.txt" ] ||
    fail "printed: $(cat "$scratch/stdout.txt" "$scratch/stderr.txt")"
  [ -z "$injection" ] || [ "$injected" -gt 0 ] || fail "strace injected nothing"
  # n.txt goes exactly when its unlink succeeds.
  if grep -Eq '^(unlink\("n.txt"\)|unlinkat\(AT_FDCWD, "n.txt", 0\)) *= 0$' "$log"; then
    [ ! -e "$work/n.txt" ] || fail "n.txt is still there after its unlink"
  else
    [ "$(cat "$work/n.txt" 2> /dev/null)" = "$count" ] || fail "n.txt was not deleted, but it changed or went away"
  fi
  local left
  left=$(cd "$work" && ls -A | grep -vx -e n.txt -e script.txt || true)
  [ -z "$left" ] || fail "left other files: $left"
}

# check_script CALL MODE K: script.txt must be the full script for the count
# read (the empty one if no read took a byte), or, where the fault allows:
#   the stale one, untouched: a call of the opening (open, stat, truncation)
#   failed before it emptied;
#   a fault on the K-th write: the first K lines (the failed line offered
#   again and taken, nothing after it), or K-1 lines when every later write
#   fails too.
check_script() {
  local call=$1 mode=$2 k=$3 last=$lines_in_script
  grep -q '^read(.*) *= [1-9][0-9]*$' "$log" || last=0
  if [ "$call" = write ]; then
    [ "$mode" = once ] && last=$k || last=$((k - 1))
  elif [[ " opening stat truncation " == *" $(role_of "$call") "* ]] && [ "$(cat "$work/script.txt")" = "$stale" ]; then
    ! grep -Eq '^ftruncate(64)?\(.*\) *= 0$' "$log" || fail "script.txt was emptied, yet holds its old text"
    return 0
  fi
  script_is script_lines 1 "$last"
}

fresh_scratch "$scratch"

run_tool ""
script_is script_lines 1 "$lines_in_script"
declare -A calls
while read -r call; do
  calls[$call]=$((${calls[$call]:-0} + 1))
done < <(sed -n 's/^\([a-z0-9_]*\)(.*/\1/p' "$log")
[ "${calls[write]:-0}" -eq "$lines_in_script" ] || { fail "the run made ${calls[write]:-0} writes"; exit 1; }
echo "The tool's calls on its files:$(for call in "${!calls[@]}"; do printf ' %s×%d' "$call" "${calls[$call]}"; done)"

for call in "${!calls[@]}"; do
  role=$(role_of "$call")
  errors=(EIO)
  case $role in
    write) errors+=(ENOSPC) ;;
    opening) errors+=(EACCES) ;;
    removal) errors+=(EBUSY EPERM) ;;
  esac
  for ((k = 1; k <= calls[$call]; k++)); do
    if [[ $interruptible == *" $role "* ]]; then
      run_tool "$call:error=EINTR:when=$k"
      check_script "" once "$k"
    fi
    for error in "${errors[@]}"; do
      run_tool "$call:error=$error:when=$k"
      check_script "$call" once "$k"
      run_tool "$call:error=$error:when=$k+"
      check_script "$call" from_then_on "$k"
    done
  done
done

# strace does not perform a write whose result it sets, so the bytes that the
# write reports as taken never reach the file: it must then hold the lines
# before, and the rest of the cut line, offered again at the next flush.
taken=4
for ((k = 1; k <= calls[write]; k++)); do
  run_tool "write:retval=$taken:when=$k"
  script_is eval 'script_lines 1 $((k - 1)); script_lines "$k" "$k" | tail -c +$((taken + 1))'
done

echo "$runs runs, $faults faults injected, $failures failed"
[ "$failures" -eq 0 ]
