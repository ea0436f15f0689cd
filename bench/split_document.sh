#!/usr/bin/env bash
# Times djvu-split-document against the manual steps (djvused -e n > n.txt,
# djvu-split-script, djvused -f script.txt), side by side:
#   - a 10003-page document of small pages, bundled and indirect, and the
#     share of the program's check of the pages; and the program alone on
#     1, 40, 1000 and 10003 pages;
#   - a 300-page book of scanned-like pages (bench/make-scanned-book.sh,
#     made once into the cache);
#   - 40 documents of 289 pages, one at a time (-j 1) and two at a time (-j 2),
#     and two runs at once, each given half of them;
#   - and a floor for the first two: bench/split_floor.cc, which writes the
#     same pages and does nothing else.
# Runs alternate, and the figures are medians. Every page of the 10003 and
# of the book is then compared with the one djvused saved. Big pages (a
# book of 100 colour pages of 7 MB against a copy of its bytes) and the
# peak memory of a split are bench/big_pages.sh's.
# Usage: bench/split_document.sh [ROUNDS]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/ensure-packages.sh

ensure_packages cmake make g++ gettext po4a djvulibre-bin groff ghostscript poppler-utils

rounds=${1:-5}
cmake --workflow --preset release > /dev/null
program=$PWD/build/release/djvu-split-document
tool=$PWD/build/release/djvu-split-script
work=$PWD/build/bench-split
rm -rf "$work"
mkdir -p "$work"
# Their words stay English: they bind no catalog.
messages=(src/messages/messages.cc src/messages/messages-posix.cc -DINSTALLED_LOCALE_FOLDER='""')
g++ -std=c++20 -O2 -Isrc -o "$work/check_pages" bench/check_pages.cc src/djvu/saved_page_check.cc src/djvu/iff_chunks.cc src/platform/paths.cc \
  src/platform/file_system-posix.cc "${messages[@]}"
g++ -std=c++20 -O2 -Isrc -o "$work/split_floor" bench/split_floor.cc src/djvu/djvu_document.cc src/djvu/djvu_directory.cc \
  src/djvu/bzz_decoder.cc src/djvu/zp_decoder.cc src/djvu/iff_chunks.cc src/platform/paths.cc "${messages[@]}"
cd "$work"

bash ../../tests/make-sample-document.sh forty.djvu 40
bash ../../tests/make-sample-document.sh three.djvu 3
djvm -c big.djvu $(printf 'forty.djvu %.0s' {1..250}) three.djvu
pages=$(djvused -e n big.djvu)
# The same pages as an indirect document: an index, and a file a page.
mkdir big-beside && djvmcvt -i big.djvu big-beside index.djvu
# How the program's time grows with the pages.
bash ../../tests/make-sample-document.sh grow-1.djvu 1
djvm -c grow-1000.djvu $(printf 'forty.djvu %.0s' {1..25})
cp forty.djvu grow-40.djvu
cp big.djvu grow-10003.djvu
cache=${DJVU_SPLIT_SCRIPT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/djvu-split-script}
mkdir -p "$cache"
[ -f "$cache/scanned-book-300.djvu" ] || bash ../../bench/make-scanned-book.sh "$cache/scanned-book-300.djvu"
cp "$cache/scanned-book-300.djvu" scanned.djvu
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
# manual_steps DOCUMENT: the three steps, in alone/.
manual_steps() {
  cd alone
  djvused -e n "../$1" > n.txt
  "$tool"
  djvused "../$1" -f script.txt
  cd ..
}

program_times=""
indirect_times=""
floor_times=""
book_floor_times=""
grow_1_times=""
grow_40_times=""
grow_1000_times=""
grow_10003_times=""
manual_times=""
book_times=""
book_manual_times=""
one_times=""
two_times=""
two_runs_times=""
for ((round = 0; round < rounds; round++)); do
  rm -rf big-pages
  program_times+="$(milliseconds "$program" big.djvu) "
  rm -rf floor-big
  floor_times+="$(milliseconds "$work/split_floor" big.djvu floor-big) "
  rm -rf floor-book
  book_floor_times+="$(milliseconds "$work/split_floor" scanned.djvu floor-book) "
  rm -rf big-beside/index-pages
  indirect_times+="$(milliseconds "$program" big-beside/index.djvu) "
  for size in 1 40 1000 10003; do
    rm -rf "grow-$size-pages"
    eval "grow_${size}_times+=\"\$(milliseconds \"\$program\" grow-$size.djvu) \""
  done
  rm -rf alone && mkdir -p alone/output
  manual_times+="$(milliseconds manual_steps big.djvu) "
  rm -rf scanned-pages
  book_times+="$(milliseconds "$program" scanned.djvu) "
  rm -rf alone && mkdir -p alone/output
  book_manual_times+="$(milliseconds manual_steps scanned.djvu) "
done
# The library takes a third of a second a run: more runs, for a steadier
# median. Beside -j 1 and -j 2, two runs of -j 1 at once, each given half
# the documents: what the disk and the kernel allow two writers at most.
library_rounds=$((rounds * 5))
first_half=(); second_half=()
for ((book = 1; book <= 40; book++)); do
  if ((book <= 20)); then first_half+=("book-$book.djvu"); else second_half+=("book-$book.djvu"); fi
done
two_runs() {
  "$program" -j 1 "${first_half[@]}" > /dev/null &
  "$program" -j 1 "${second_half[@]}" > /dev/null
  wait
}
for ((round = 1; round <= library_rounds; round++)); do
  rm -rf book-*-pages
  one_times+="$(milliseconds "$program" -j 1 book-*.djvu) "
  [ "$(ls -d book-*-pages | wc -l)" -eq 40 ] || { echo "-j 1 did not split all 40 documents" >&2; exit 1; }
  rm -rf book-*-pages
  two_times+="$(milliseconds "$program" -j 2 book-*.djvu) "
  [ "$(ls -d book-*-pages | wc -l)" -eq 40 ] || { echo "-j 2 did not split all 40 documents" >&2; exit 1; }
  rm -rf book-*-pages
  two_runs_times+="$(milliseconds two_runs) "
  [ "$(ls -d book-*-pages | wc -l)" -eq 40 ] || { echo "two runs did not split all 40 documents" >&2; exit 1; }
done
[ "$(ls big-pages/output | wc -l)" -eq "$pages" ] || { echo "the program saved other than $pages pages" >&2; exit 1; }
# Every page the program wrote is byte for byte the one djvused saved.
rm -rf alone && mkdir -p alone/output && manual_steps big.djvu
cmp -s big-pages/script.txt alone/script.txt || { echo "the program's script is not the tool's" >&2; exit 1; }
diff -rq big-pages/output alone/output || { echo "the program's pages are not djvused's" >&2; exit 1; }
diff -rq floor-big/output alone/output || { echo "the floor's pages are not djvused's" >&2; exit 1; }
diff -rq big-beside/index-pages/output alone/output || { echo "the program's pages of the indirect document are not djvused's" >&2; exit 1; }
book_pages=$(djvused -e n scanned.djvu)
[ "$(ls scanned-pages/output | wc -l)" -eq "$book_pages" ] || { echo "the program saved other than $book_pages pages of the book" >&2; exit 1; }
rm -rf alone && mkdir -p alone/output && manual_steps scanned.djvu
diff -rq scanned-pages/output alone/output || { echo "the program's pages of the book are not djvused's" >&2; exit 1; }
check=$("$work/check_pages" big-pages/output)

program_ms=$(echo "$program_times" | median)
indirect_ms=$(echo "$indirect_times" | median)
floor_ms=$(echo "$floor_times" | median)
book_floor_ms=$(echo "$book_floor_times" | median)
manual_ms=$(echo "$manual_times" | median)
book_ms=$(echo "$book_times" | median)
book_manual_ms=$(echo "$book_manual_times" | median)
one_ms=$(echo "$one_times" | median)
two_ms=$(echo "$two_times" | median)
two_runs_ms=$(echo "$two_runs_times" | median)
library_pages=$(djvused -e n library-book.djvu)
echo "## Against the manual steps, median of $rounds runs"
echo
echo "| Document | djvu-split-document | The manual steps | Ratio |"
echo "|---|---|---|---|"
awk -v p="$program_ms" -v m="$manual_ms" -v b="$book_ms" -v bm="$book_manual_ms" -v pages="$pages" \
  -v book_pages="$book_pages" -v size="$(du -k scanned.djvu | cut -f1)" 'BEGIN {
  printf "| %d small pages | %d ms | %d ms | %.3f |\n", pages, p, m, p / m
  printf "| a %d-page scanned book, %d KiB | %d ms | %d ms | %.3f |\n", book_pages, size, b, bm, b / bm }'
echo
echo "Against the floor (bench/split_floor.cc: the same pages written with nothing else):"
awk -v p="$program_ms" -v f="$floor_ms" -v b="$book_ms" -v bf="$book_floor_ms" -v pages="$pages" 'BEGIN {
  printf "%d small pages: %d ms against %d ms, %.2f; the book: %d ms against %d ms, %.2f.\n", pages, p, f, p / f, b, bf, b / bf }'
echo
echo "The same $pages pages as an indirect document (djvmcvt -i): $indirect_ms ms."
echo
echo "The check of the pages alone: $check (of the program's $program_ms ms)."
echo
echo "| Pages | djvu-split-document, median |"
echo "|---|---|"
for size in 1 40 1000 10003; do
  eval "times=\$grow_${size}_times"
  echo "| $size | $(echo "$times" | median) ms |"
done
echo
echo "## 40 documents of $library_pages pages, median of $library_rounds runs"
echo
echo "| Call | Median wall time | Ratio to -j 1 |"
echo "|---|---|---|"
awk -v one="$one_ms" -v two="$two_ms" -v runs="$two_runs_ms" 'BEGIN {
  printf "| -j 1 | %d ms | 1.000 |\n", one
  printf "| -j 2 | %d ms | %.3f |\n", two, two / one
  printf "| two runs of -j 1 at once, 20 documents each | %d ms | %.3f |\n", runs, runs / one }'
echo
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), Linux $(uname -r), $(djvused 2>&1 | grep -m1 -o 'DjVuLibre-[0-9.]*')"
