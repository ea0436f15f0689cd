#!/usr/bin/env bash
# Times djvu-split-document against djvused's own split with the same script:
#   - a 10003-page document: the program's whole split, djvused alone on the
#     tool's script, and the share of the program's check of the pages;
#   - 40 documents of 250 pages, one at a time (-j 1) and two at a time (-j 2).
# Runs alternate, and the figures are medians.
# Usage: bench/split_document.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh

ensure_packages cmake make g++ djvulibre-bin

rounds=${1:-5}
cmake --workflow --preset release > /dev/null
program=$PWD/build/release/djvu-split-document
tool=$PWD/build/release/djvu-split-script
work=$PWD/build/bench-split
rm -rf "$work"
mkdir -p "$work"
g++ -std=c++20 -O2 -Isrc -o "$work/check_pages" bench/check_pages.cc src/saved_page_check.cc src/paths.cc \
  src/file_system-posix.cc
cd "$work"

bash ../../tests/make-sample-document.sh forty.djvu 40
bash ../../tests/make-sample-document.sh three.djvu 3
djvm -c big.djvu $(printf 'forty.djvu %.0s' {1..250}) three.djvu
pages=$(djvused -e n big.djvu)
djvm -c library-book.djvu $(printf 'forty.djvu %.0s' {1..6}) $(printf 'three.djvu %.0s' {1..3}) forty.djvu
for ((book = 1; book <= 40; book++)); do cp library-book.djvu "book-$book.djvu"; done

# milliseconds COMMAND...: the wall time of the command.
milliseconds() {
  local start=$EPOCHREALTIME
  "$@" > /dev/null
  local end=$EPOCHREALTIME
  echo $(( (${end/./} - ${start/./}) / 1000 ))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Each timed command starts from a clean folder; the cleaning is not timed.
split_with_djvused() {
  cd alone
  djvused -e n ../big.djvu > n.txt
  "$tool"
  djvused ../big.djvu -f script.txt
  cd ..
}

program_times=""
djvused_times=""
one_times=""
two_times=""
for ((round = 0; round < rounds; round++)); do
  rm -rf big-pages
  program_times+="$(milliseconds "$program" big.djvu) "
  rm -rf alone && mkdir -p alone/output
  djvused_times+="$(milliseconds split_with_djvused) "
  rm -rf book-*-pages
  one_times+="$(milliseconds "$program" -j 1 book-*.djvu) "
  [ "$(ls -d book-*-pages | wc -l)" -eq 40 ] || { echo "-j 1 did not split all 40 documents" >&2; exit 1; }
  rm -rf book-*-pages
  two_times+="$(milliseconds "$program" -j 2 book-*.djvu) "
  [ "$(ls -d book-*-pages | wc -l)" -eq 40 ] || { echo "-j 2 did not split all 40 documents" >&2; exit 1; }
done
[ "$(ls big-pages/output | wc -l)" -eq "$pages" ] || { echo "the program saved other than $pages pages" >&2; exit 1; }
cmp -s big-pages/script.txt alone/script.txt || { echo "the program's script is not the tool's" >&2; exit 1; }
check=$("$work/check_pages" big-pages/output)

program_ms=$(echo "$program_times" | median)
djvused_ms=$(echo "$djvused_times" | median)
one_ms=$(echo "$one_times" | median)
two_ms=$(echo "$two_times" | median)
library_pages=$(djvused -e n library-book.djvu)
echo "## $pages pages, median of $rounds runs"
echo
echo "| What | Median wall time | Ratio to djvused alone |"
echo "|---|---|---|"
awk -v p="$program_ms" -v d="$djvused_ms" 'BEGIN {
  printf "| djvu-split-document | %d ms | %.3f |\n", p, p / d
  printf "| djvused alone, on the tool'"'"'s script | %d ms | 1.000 |\n", d }'
echo
echo "The check of the pages alone: $check (of the program's $program_ms ms)."
echo
echo "## 40 documents of $library_pages pages, median of $rounds runs"
echo
echo "| Call | Median wall time | Ratio to -j 1 |"
echo "|---|---|---|"
awk -v one="$one_ms" -v two="$two_ms" 'BEGIN {
  printf "| -j 1 | %d ms | 1.000 |\n", one
  printf "| -j 2 | %d ms | %.3f |\n", two, two / one }'
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), Linux $(uname -r), $(djvused 2>&1 | grep -m1 -o 'DjVuLibre-[0-9.]*')"
