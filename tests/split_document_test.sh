#!/usr/bin/env bash
# djvu-split-document with the real djvused, one case a call.
# Usage: split_document_test.sh CASE PROGRAM SOURCE_DIR SCRATCH_DIR, where CASE is one of
#   splits_a_document     twelve pages, each rendering like its page of the
#                         source (check_split), and script.txt exactly the
#                         tool's; nothing else left in DIR
#   names_in_any_locale   under the C locale, documents named in Cyrillic,
#                         in Latin-1 bytes that are no UTF-8, and beginning
#                         with "-" (alone, and after "--")
#   splits_a_library      several documents at once with -j 2, one of them
#                         damaged and one no DjVu document: status 1, the
#                         others split, a summary
#   refuses_and_fails_cleanly
#                         each refusal and failure with its status and
#                         message, leaving the caller's files and nothing of
#                         its own: no document, no djvused, DIR not empty, a
#                         document djvused cannot read, a folder it may not make
#                         (as nobody), an indirect document that lost a page
#                         file; without djvused, an indirect document split
#                         and one whose page file is a link refused; --help
#                         and -h; --version, the project's
#   refuses_what_is_not_djvu
#                         a PDF, a text and an empty file, alone, with
#                         --djvused, in a dry run and among documents that
#                         split: each refused with status 2, nothing made,
#                         djvused never started; damaged DjVu documents (cut
#                         short, a directory that is no BZZ) go to djvused,
#                         which is said as it starts (not before DIR is
#                         refused), and fail with status 1,
#                         the program's words on why it could not read them
#                         first, then djvused's
#   full_volume           on a small tmpfs, status 1 naming the first bad
#                         page, nothing left; once there is room, the same
#                         command splits (needs root, for the mount)
#   interrupted_then_rerun
#                         SIGINT, SIGTERM and SIGHUP part way through a
#                         1000-page split (its djvused stopped by strace at
#                         page 20): djvused is ended at once, nothing is
#                         left, and the same command then splits; SIGKILL
#                         too, where the next run removes what is left
#   leftover_with_a_link  what a run killed outright left, with its output
#                         folder replaced by a link to the user's pages: the
#                         next run refuses and removes nothing there; with
#                         the link gone, it takes the leftover over
#   a_held_marker         a run stopped part way holds its marker: a second
#                         run refuses, whatever the marker's text says; the
#                         run killed, a take-over killed at its third
#                         removal, then the same command takes the folder
#                         over; a page made immutable as an interrupted run
#                         cleans up stays with the marker, and once mutable
#                         again the same command takes over; an empty DIR
#                         that another user made, and a
#                         leftover whose output is a bind mount, are refused
#                         (needs root, for the owner and the mount)
#   swapped_for_links     output swapped for a link to the user's pages as
#                         djvused starts, and DIR for a link to the user's
#                         folder as a failed run cleans up: the user's
#                         files stay as they were, the run works on in the
#                         folders it holds (strace stops the run at the
#                         call with SIGSTOP, and the test lets it go)
#   two_take_overs_at_once
#                         a take-over of a killed run's folder held at its
#                         first removal: a second one refuses, the first
#                         splits (the run to take over is killed by its
#                         djvused, a wrapper, once the pages are saved)
#   killed_as_it_ends     a run killed as it removes its marker, its split
#                         whole: the same command removes the marker and
#                         refuses, as it refuses any finished split
#   chosen_pages          --pages: the pages asked for, byte for byte as
#                         djvused's own save-page-with gives them, under their
#                         own numbers, with their entries alone in script.txt;
#                         a document with none of them refused; a malformed
#                         list refused before anything is made
#   dry_run_quiet_and_json
#                         -n tells what a split would do and makes nothing,
#                         -q splits and says nothing, --json prints lines
#                         that jq reads, naming the files that output holds
#   titled_pages          --names=title on pages whose titles set-page-title
#                         gave, in several scripts, with characters Windows
#                         refuses, a device's name, a line break and one
#                         title in two cases: each page byte for byte what
#                         djvused's own save-page-with gives, under its
#                         title made safe; --json names each file as it is,
#                         with its title; a dry run names the first and last;
#                         --names=number-title, each page's number then its
#                         title made safe the same way, by the program and by
#                         djvused alike
#   splits_documents_itself
#                         bundled documents, single pages and indirect
#                         documents that the program reads itself (bilevel
#                         pages, colour pages merged by djvm, pages with text,
#                         annotations, an outline and thumbnails, shared
#                         dictionaries of minidjvu, shared annotations and
#                         page titles, pdf2djvu's pages of a PDF, 1000
#                         pages): no djvused is started,
#                         and each page is byte for byte what djvused's own
#                         save-page-with gives, and --names=title names them
#                         as djvused lists them; several at once with -j 2,
#                         each written on a thread of the program's own,
#                         the same bytes; an indirect document whose
#                         page file is a link goes to djvused, which it says;
#                         --djvused gives the same bytes
#   interrupted_as_it_writes
#                         SIGINT, then SIGKILL, at a write of its own part way
#                         through a 1000-page split (strace delivers them): the
#                         first leaves nothing, the second a leftover that
#                         the same command takes over and finishes, each
#                         page byte for byte what djvused's own
#                         save-page-with gives
#   same_document_twice_at_once
#                         rounds of two runs of one document started at once:
#                         one splits it whole, the other refuses, or finds it
#                         already split where the first finished before it
#                         looked, and neither removes what the other made
#   file_size_limit       under ulimit -f, a failed write like a full disk:
#                         status 1, a message with the system's words, nothing
#                         left; the program is not ended by SIGXFSZ; and a
#                         page that cannot be read back fails the same way
#   relative_path_entry   djvused found through "." or a relative entry of
#                         PATH, which djvused's own folder does not share
#   agrees_with_djvused_on_mutated_documents
#                         360 documents changed at random (a byte, a chunk's
#                         size, cut short, bytes put in, an included name;
#                         and, the document otherwise whole, an INCL given
#                         twice, a chunk of size 0, a shared file's id made
#                         "", "." or ".." or ending in a byte outside
#                         UTF-8), bundled ones and indexes of an indirect one,
#                         split by the program with no djvused: each page it
#                         writes is byte for byte what djvused's own
#                         save-page-with saves of it, or, where djvused fails
#                         on the document, a page djvused reads, or where
#                         djvused drops an include whose id ends in such a
#                         byte, djvused's page and that file's chunks; the
#                         others are left to djvused, or fail with nothing
#                         kept, or, where their first bytes no longer begin
#                         a DjVu document, are refused, djvused saving no
#                         page of them either
#   hostile_documents     documents made by hand to break a reader
#                         (make-hostile-documents.py, tests/fixtures/hostile):
#                         a file included twice, includes 30000 files deep
#                         and 12 to the 7th times over, chunks of size 0,
#                         an id in Latin-1, read by the program itself, each
#                         page byte for byte as djvused saves it (or as it
#                         should have); includes in a circle and a directory
#                         that decodes to 197 MB refused, nothing made; ids
#                         that djvused reads as paths, and one id for two
#                         files, left to djvused, whose reason a failure
#                         carries. Each under ulimit -v, which a 40-page
#                         split fits in (not in a sanitized build, which
#                         says so)
#   speaks_the_users_language
#                         in Russian where the locale or LANGUAGE says so, in
#                         English in C, in en_US.UTF-8 and where LANGUAGE
#                         names Russian under the C locale: documents of 1, 2,
#                         5 and 21 pages and a missing one, a full volume,
#                         an interruption, each number with its language's
#                         form (needs root, for the mount)
#   output_folder         -o on a library in a folder that may not be
#                         written (immutable as root, else mode 555): each
#                         document's NAME-pages in the folder -o names, made
#                         with its parents, and found already split by the
#                         same command again; short options together and -p
#                         given twice; a document whose name another in the
#                         call has refused; -o with DOC DIR refused; a second
#                         name ending in .djvu a missing document, and one
#                         ending in .djvu/ a DIR
#   shared_dictionaries   a document whose pages share dictionaries (minidjvu),
#                         so that its directory lists more files than pages:
#                         djvused stops past the last page, and the split is
#                         whole
#   library_split_again   a library of 30 books interrupted by SIGINT at the
#                         8th (strace delivers it), then the same command:
#                         only the rest are split, the 7 finished ones are
#                         already split, status 0, and --json tells each
#                         apart; a finished split whose page was changed,
#                         or made with another -p, is refused with its
#                         reason and left as it is; djvused's split too
#   indirect_by_minidjvu  an indirect document that minidjvu wrote, its files
#                         without "AT&T" before their FORM, split by the
#                         program itself with no djvused on PATH, each page
#                         byte for byte what djvused's own save-page-with
#                         gives; a file of it that is no IFF (four other
#                         bytes before its FORM), which djvused does not
#                         read either, is left to djvused: refused without
#                         it, failed with nothing kept with it
set -euo pipefail

# The program speaks the language of the locale; these tests read its
# English, whatever the machine's locale, and only speaks_the_users_language
# sets another.
export LC_ALL=C.UTF-8
unset LANGUAGE
this_test=$(realpath "$0")
case_name=$1
program=$(realpath "$2")
source_dir=$3
scratch=$4
. "$source_dir/tests/shell_test_lib.sh"

# with_djvused_engine: from here on, the program has djvused split every
# document (--djvused), for the cases that hold or replace djvused at a call.
with_djvused_engine() {
  printf '#!/bin/sh\nexec "%s" --djvused "$@"\n' "$program" > "$scratch/split-by-djvused"
  chmod +x "$scratch/split-by-djvused"
  program=$scratch/split-by-djvused
}

# a_big_document OUT: 1000 pages, the sample's 40 again and again.
a_big_document() {
  bash "$source_dir/tests/make-sample-document.sh" forty.djvu 40
  djvm -c "$1" $(printf 'forty.djvu %.0s' {1..25})
}

# split_big_document_in_background: the program on big.djvu in the
# background under strace, held part way: its djvused, stopped as it opens
# page 20 (strace puts SIGSTOP in at that call), has saved 19 pages and
# saves no more, however fast the machine. The program's id is in $pid;
# strace's, which is the one to wait for, in $tracer; and the stopped
# djvused's in $stopped.
split_big_document_in_background() {
  rm -f held.trace
  traced -f -qq -o held.trace -P "$scratch/big-pages/output/0020.djvu" -e trace=openat \
    -e inject=openat:signal=SIGSTOP "$program" big.djvu > said.txt 2>&1 &
  tracer=$!
  wait_for_stop held.trace "$tracer"
  [ "$(ls big-pages/output | wc -l)" -eq 20 ] || fail "the held run has $(ls big-pages/output | wc -l) pages, not 20"
}

# wait_for_no_djvused DIR: until no djvused works in DIR or a folder of it,
# for at most 30 seconds; false, with those still there killed, past then.
wait_for_no_djvused() {
  local left deadline=$((SECONDS + 30))
  while [ "$SECONDS" -le "$deadline" ]; do
    left=$(djvused_of "$1")
    [ -z "$left" ] && return
    sleep 0.05
  done
  # shellcheck disable=SC2086 # one id a word
  kill -s KILL $left 2> /dev/null || true
  return 1
}

# wait_for_path PATH: until PATH exists, for at most ten seconds.
wait_for_path() {
  for ((tick = 0; tick < 200; tick++)); do
    [ -e "$1" ] && return
    sleep 0.05
  done
  fail "$1 did not appear"
}

# djvused_of DIR: the ids of running djvused processes that work in DIR or
# in a folder of it, removed or not.
djvused_of() {
  local process cwd
  for process in /proc/[0-9]*; do
    cwd=$(readlink "$process/cwd" 2> /dev/null) || continue
    case $cwd in "$1" | "$1"/* | "$1 (deleted)") ;; *) continue ;; esac
    [ "$(cat "$process/comm" 2> /dev/null)" = djvused ] && basename "$process"
  done
  true
}

if [[ $case_name =~ ^(full_volume|a_held_marker|speaks_the_users_language)$ ]] && [ -z "${IN_MOUNT_NAMESPACE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || fail "mounting a volume needs root; run this test as root"
  # A mount namespace of its own: the small volume goes with the test.
  exec unshare --mount --propagation private env IN_MOUNT_NAMESPACE=1 bash "$this_test" "$@"
fi

# A run of output_folder ended outright leaves its library immutable (or of
# mode 555), and what it holds cannot be removed until it is writable again.
if [ "$case_name" = output_folder ] && [ -d "$scratch/library" ]; then
  if [ "$(id -u)" -eq 0 ]; then chattr -i "$scratch/library"; else chmod 755 "$scratch/library"; fi
fi
fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
cd "$scratch"

case $case_name in
  splits_a_document)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    expect 0 "document.djvu: saved 12 pages in split/output" "$program" document.djvu split
    check_split document.djvu split/output
    only_pages_and_script split 12
    ;;
  names_in_any_locale)
    bash "$source_dir/tests/make-sample-document.sh" sample.djvu 3
    cyrillic=Книга.djvu
    latin1=$'\xe9t\xe9.djvu'  # été in Latin-1: no UTF-8
    for name in "$cyrillic" "$latin1" -draft.djvu; do cp sample.djvu "./$name"; done
    expect 0 "saved 3 pages" env LC_ALL=C "$program" "$cyrillic"
    expect 0 "saved 3 pages" env LC_ALL=C "$program" "$latin1"
    expect 0 "saved 3 pages" env LC_ALL=C "$program" -draft.djvu
    mkdir after-dashes && cp sample.djvu after-dashes/-x.djvu
    (cd after-dashes && expect 0 "saved 3 pages" env LC_ALL=C "$program" -- -x.djvu)
    # DjVuLibre's tools, which check the pages here, read names as UTF-8; the
    # Latin-1 folder is checked through a link with a plain name.
    export LC_ALL=C.UTF-8
    ln -s $'\xe9t\xe9-pages' latin1-pages
    for pages in Книга-pages latin1-pages -draft-pages after-dashes/-x-pages; do
      check_split sample.djvu "./$pages/output"
      only_pages_and_script "./$pages" 3
    done
    ;;
  splits_a_library)
    for name in a b c d; do bash "$source_dir/tests/make-sample-document.sh" "$name.djvu" 5; done
    # A document cut short in its last page, and a text.
    head -c $(($(stat -c %s a.djvu) - 20)) a.djvu > broken.djvu
    printf 'not a DjVu file' > notes.djvu
    expect 1 "4 of 6 documents split, 1 failed, 1 refused" "$program" -j 2 a.djvu b.djvu broken.djvu notes.djvu c.djvu d.djvu
    grep -qF "broken.djvu: the document is cut short; page 5 of 5" said.txt || fail "no word of broken.djvu: $(cat said.txt)"
    grep -qF "notes.djvu is not a DjVu document" said.txt || fail "no word of notes.djvu: $(cat said.txt)"
    for name in a b c d; do check_split "$name.djvu" "$name-pages/output"; done
    [ ! -e broken-pages ] && [ ! -e notes-pages ] || fail "the failed or refused document left its folder"
    ;;
  refuses_and_fails_cleanly)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 2
    head -c $(($(stat -c %s document.djvu) - 20)) document.djvu > broken.djvu
    mkdir holds-a-file empty-dir bin && echo mine > holds-a-file/notes.txt
    expect 2 "usage:" "$program"
    expect 2 "no such document: missing.djvu" "$program" missing.djvu
    expect 2 "holds-a-file already exists and is not an empty directory" "$program" document.djvu holds-a-file
    # Without djvused, a document the program reads itself splits, an
    # indirect one too, and one it leaves to djvused is refused: an indirect
    # document whose page file is a link, which it never reads through.
    expect 0 "saved 2 pages" env PATH="$PWD/bin" "$program" document.djvu no-djvused
    check_split document.djvu no-djvused/output && rm -r no-djvused
    mkdir pages-beside && djvmcvt -i document.djvu pages-beside index.djvu
    expect 0 "saved 2 pages" env PATH="$PWD/bin" "$program" pages-beside/index.djvu no-djvused
    check_split document.djvu no-djvused/output && rm -r no-djvused
    mv pages-beside/page-2.djvu page-2-elsewhere.djvu && ln -s ../page-2-elsewhere.djvu pages-beside/page-2.djvu
    expect 2 "index.djvu needs djvused, which was not found" env PATH="$PWD/bin" "$program" pages-beside/index.djvu no-djvused
    expect 1 "broken.djvu: the document is cut short; page 2 of 2, broken-pages/output/0002.djvu, is missing (djvused: *** " "$program" broken.djvu
    expect 1 "empty-dir is empty again" "$program" broken.djvu empty-dir
    expect 2 "no such option: -x" "$program" -x document.djvu
    if [ "$(id -u)" -eq 0 ]; then
      # As nobody, in a folder nobody may enter, outside the checkout, which
      # may lie in a private home.
      outside=$(mktemp -d /var/tmp/djvu-split-document-test.XXXXXX)
      trap 'rm -rf "$outside"' EXIT
      chmod 755 "$outside"
      cp "$program" "$outside/"
      mkdir "$outside/locked" && cp document.djvu "$outside/locked/" && chmod 555 "$outside/locked"
      expect 1 "cannot make the folder $outside/locked/document-pages: Permission denied" \
        setpriv --reuid=nobody --regid=nogroup --clear-groups "$outside/djvu-split-document" "$outside/locked/document.djvu"
      [ ! -e "$outside/locked/document-pages" ] || fail "a refused run made $outside/locked/document-pages"
    else
      echo "NOTE: not run as root, so the folder that may not be made is not tried"
    fi
    # An indirect document whose second page file is gone.
    mkdir indirect && djvmcvt -i document.djvu indirect index.djvu && rm indirect/page-2.djvu
    expect 1 "page 2 of 2, indirect/index-pages/output/0002.djvu, is missing" "$program" indirect/index.djvu
    for option in --help -h; do
      expect 0 "usage: djvu-split-document [OPTION]... DOC.djvu [DIR]" "$program" "$option"
    done
    version=$(sed -n 's/^project(djvu-split-script VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
    [ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
    expect 0 "djvu-split-document $version" "$program" --version
    [ "$(cat said.txt)" = "djvu-split-document $version" ] || fail "--version said: $(cat said.txt)"
    [ "$(cat holds-a-file/notes.txt)" = mine ] && [ "$(ls -A holds-a-file)" = notes.txt ] ||
      fail "holds-a-file was changed"
    [ -z "$(ls -A empty-dir)" ] || fail "a failed run left in empty-dir: $(ls -A empty-dir)"
    for left in no-djvused broken-pages indirect/index-pages missing-pages; do
      [ ! -e "$left" ] || fail "a refused or failed run left $left"
    done
    ;;
  refuses_what_is_not_djvu)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 3
    python3 "$source_dir/tests/make-sample-pdf.py" book.pdf 2
    printf 'Chapter one\n' > notes.txt
    : > empty.djvu
    # A djvused that says when it is started.
    mkdir bin
    printf '#!/bin/sh\necho "$*" >> "%s/djvused-started.txt"\nexec "%s" "$@"\n' "$PWD" "$(command -v djvused)" > bin/djvused
    chmod +x bin/djvused
    for document in book.pdf notes.txt empty.djvu; do
      for option in --pages=1- --djvused --dry-run; do
        expect 2 "djvu-split-document: $document is not a DjVu document" env PATH="$PWD/bin:$PATH" "$program" "$option" "$document"
        [ "$(wc -l < said.txt)" -eq 1 ] || fail "$document, $option: said more than its refusal: $(cat said.txt)"
        [ ! -e djvused-started.txt ] || fail "$document, $option: djvused was started: $(cat djvused-started.txt)"
        [ ! -e "${document%.*}-pages" ] || fail "$document, $option: made ${document%.*}-pages"
      done
    done
    cp document.djvu other.djvu
    expect 2 "2 of 3 documents split, 1 refused" env PATH="$PWD/bin:$PATH" "$program" --djvused document.djvu book.pdf other.djvu
    grep -qF "book.pdf is not a DjVu document" said.txt || fail "no word of book.pdf: $(cat said.txt)"
    [ "$(wc -l < djvused-started.txt)" -eq 2 ] && ! grep -q book.pdf djvused-started.txt ||
      fail "djvused was started for other than the two DjVu documents: $(cat djvused-started.txt)"
    check_split document.djvu document-pages/output
    check_split document.djvu other-pages/output
    # Damaged DjVu documents go to djvused, which cannot read them either:
    # cut short in its last page, and with a directory that is no BZZ.
    head -c $(($(stat -c %s document.djvu) - 20)) document.djvu > cut.djvu
    cp document.djvu no-bzz.djvu
    printf '\377\377\377\377\377\377\377\377' | dd of=no-bzz.djvu bs=1 seek=39 conv=notrunc status=none
    # Refused for another cause, it is not said to go to djvused.
    mkdir holds-a-file && echo mine > holds-a-file/notes.txt
    expect 2 "holds-a-file already exists and is not an empty directory" "$program" cut.djvu holds-a-file
    ! grep -q "djvused splits it" said.txt || fail "said to go to djvused before a refusal: $(cat said.txt)"
    while IFS='|' read -r document words djvused_words; do
      rm -f djvused-started.txt
      expect 1 "djvu-split-document: $document: $words (djvused: *** " env PATH="$PWD/bin:$PATH" "$program" "$document"
      grep -F "nothing was kept" said.txt | grep -qF -- "$djvused_words" || fail "$document: djvused's words are not '$djvused_words': $(cat said.txt)"
      [ -e djvused-started.txt ] || fail "$document: djvused was not started: $(cat said.txt)"
      grep -qxF "$document: djvused splits it: ${words%%;*}" said.txt || fail "$document: not said to go to djvused: $(cat said.txt)"
      [ ! -e "${document%.djvu}-pages" ] || fail "$document: the failed run left ${document%.djvu}-pages"
    done << 'EOF'
cut.djvu|the document is cut short; page 3 of 3, cut-pages/output/0003.djvu, is missing|Unexpected End Of File.), status 10
no-bzz.djvu|its directory does not add up; djvused could not count its pages|Failed to open document
EOF
    ;;
  full_volume)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 40
    mkdir volume
    mount -t tmpfs -o size=48k tmpfs volume
    cp document.djvu volume/
    # The program's own writes, then djvused's, which reports success.
    expect 1 "No space left on device" "$program" volume/document.djvu
    grep -qE "cannot write volume/document-pages/output/[0-9]{4}.djvu: No space left on device; nothing was kept" said.txt ||
      fail "the message does not name the page it could not write, or what was kept: $(cat said.txt)"
    [ "$(ls -A volume)" = document.djvu ] || fail "the full volume holds: $(ls -A volume | tr '\n' ' ')"
    expect 1 "is empty" "$program" --djvused volume/document.djvu
    grep -qE "document.djvu: page [0-9]+ of 40, volume/document-pages/output/[0-9]{4}.djvu, is (empty|cut short).*; nothing was kept" said.txt ||
      fail "the message does not name the first bad page, or what was kept: $(cat said.txt)"
    [ "$(ls -A volume)" = document.djvu ] || fail "the full volume holds: $(ls -A volume | tr '\n' ' ')"
    mount -o remount,size=4m volume
    expect 0 "saved 40 pages" "$program" volume/document.djvu
    check_split document.djvu volume/document-pages/output
    ;;
  interrupted_then_rerun)
    with_djvused_engine
    a_big_document big.djvu
    for signal in INT TERM HUP KILL; do
      split_big_document_in_background
      kill -s "$signal" "$pid"
      # The stopped djvused would never end of itself.
      wait_for_no_djvused "$scratch/big-pages" || fail "SIG$signal: djvused still runs"
      status=0
      wait "$tracer" || status=$?
      [ "$signal" = KILL ] || [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
        fail "SIG$signal: the program ended with $status, not as the signal ends it: $(cat said.txt)"
      if [ "$signal" = KILL ]; then
        [ -e big-pages/.djvu-split-document-run ] || fail "SIGKILL: no sign of the killed run in big-pages"
        expect 0 "removed what an interrupted run left in big-pages" "$program" big.djvu
      else
        [ ! -e big-pages ] || fail "SIG$signal: big-pages is left, holding $(ls big-pages/output | wc -l) pages"
        expect 0 "saved 1000 pages" "$program" big.djvu
      fi
      [ "$(ls big-pages/output | wc -l)" -eq 1000 ] || fail "SIG$signal: the rerun saved $(ls big-pages/output | wc -l) pages"
      rm -rf big-pages
    done
    ;;
  leftover_with_a_link)
    with_djvused_engine
    a_big_document big.djvu
    split_big_document_in_background
    kill -s KILL "$pid"
    wait "$tracer" || true
    [ -e big-pages/.djvu-split-document-run ] || fail "no sign of the killed run in big-pages"
    # The user's own pages, where the leftover's output now leads.
    mkdir users-pages && cp big-pages/output/0001.djvu users-pages/0001.djvu && cp big.djvu users-pages/0002.djvu
    rm -r big-pages/output && ln -s ../users-pages big-pages/output
    expect 2 "big-pages/output, which is not what a run makes there; check it" "$program" big.djvu
    [ "$(ls users-pages)" = "$(printf '0001.djvu\n0002.djvu')" ] && cmp -s users-pages/0002.djvu big.djvu ||
      fail "the run removed or changed files through the link: $(ls users-pages | tr '\n' ' ')"
    [ -L big-pages/output ] && [ -e big-pages/.djvu-split-document-run ] || fail "the refused run changed big-pages"
    rm big-pages/output
    expect 0 "removed what an interrupted run left in big-pages" "$program" big.djvu
    [ "$(ls big-pages/output | wc -l)" -eq 1000 ] || fail "the rerun saved $(ls big-pages/output | wc -l) pages"
    ;;
  a_held_marker)
    with_djvused_engine
    a_big_document big.djvu
    split_big_document_in_background
    kill -s STOP "$pid"
    expect 2 "another run is splitting into big-pages (process $pid on $(cat /proc/sys/kernel/hostname))" "$program" big.djvu
    # The lock says the run lives, not the marker's words.
    printf 'djvu-split-document run\nhost elsewhere\nprocess 1\n' > big-pages/.djvu-split-document-run
    expect 2 "another run is splitting into big-pages (process 1 on elsewhere)" "$program" big.djvu
    kill -s KILL "$pid"
    wait "$tracer" || true
    pages_left=$(ls big-pages/output | wc -l)
    status=0
    traced -f -o /dev/null -e trace=unlink,unlinkat -e inject=unlink,unlinkat:signal=KILL:when=3 \
      "$program" big.djvu > said.txt 2>&1 || status=$?
    [ "$status" -eq 137 ] || fail "the take-over was not killed at its third removal: $status, $(cat said.txt)"
    [ "$(ls big-pages/output | wc -l)" -eq $((pages_left - 2)) ] ||
      fail "the killed take-over left $(ls big-pages/output | wc -l) of $pages_left pages, not two fewer"
    expect 0 "removed what an interrupted run left in big-pages" "$program" big.djvu
    [ "$(ls big-pages/output | wc -l)" -eq 1000 ] || fail "the rerun saved $(ls big-pages/output | wc -l) pages"
    only_pages_and_script big-pages 1000
    # A page that cannot be removed when an interrupted run cleans up stays,
    # with the marker; once it can be, the same command takes over.
    rm -r big-pages
    split_big_document_in_background
    command -v chattr > /dev/null || fail "chattr not found; install e2fsprogs"
    chattr +i big-pages/output/0001.djvu || fail "chattr +i: this file system keeps no immutable files"
    kill -s INT "$pid"
    wait "$tracer" || true
    chattr -i big-pages/output/0001.djvu
    grep -qF "what could not be removed is still in big-pages" said.txt ||
      fail "the interrupted run does not say what stayed: $(cat said.txt)"
    [ -e big-pages/.djvu-split-document-run ] || fail "the marker went, though a page stayed"
    expect 0 "removed what an interrupted run left in big-pages" "$program" big.djvu
    only_pages_and_script big-pages 1000
    mkdir others-pages && chown nobody others-pages
    expect 2 "others-pages is a folder that another user made" "$program" big.djvu others-pages
    [ -z "$(ls -A others-pages)" ] || fail "the refused run left in others-pages: $(ls -A others-pages)"
    # A leftover whose output is the mount of the user's pages.
    rm -r big-pages
    split_big_document_in_background
    kill -s KILL "$pid"
    wait "$tracer" || true
    mkdir users-pages && cp big-pages/output/0001.djvu users-pages/0001.djvu
    mount --bind users-pages big-pages/output
    expect 2 "big-pages/output, which is not what a run makes there" "$program" big.djvu
    umount big-pages/output
    [ "$(ls users-pages)" = 0001.djvu ] || fail "the refused run changed the mounted pages: $(ls users-pages)"
    ;;
  swapped_for_links)
    with_djvused_engine
    # output swapped for a link to the user's pages while djvused starts:
    # djvused saves in the folder the run holds, never through the link.
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    mkdir users-pages && printf "the user's page\n" > users-pages/0001.djvu
    # djvused's process is stopped in the held output before djvused is
    # started in it (strace puts SIGSTOP in at its fchdir), and let go once
    # output is swapped.
    rm -f held.trace
    traced -f -qq -o held.trace -e trace=fchdir -e inject=fchdir:signal=SIGSTOP \
      "$program" document.djvu > said.txt 2>&1 &
    tracer=$!
    wait_for_stop held.trace "$tracer"
    [ "$(readlink "/proc/$stopped/cwd")" = "$scratch/document-pages/output" ] ||
      fail "the process stopped was not in output, but in $(readlink "/proc/$stopped/cwd")"
    mv document-pages/output document-pages/held-output && ln -s ../users-pages document-pages/output
    [ ! -e document-pages/held-output/0001.djvu ] ||
      fail "djvused had begun before output was swapped; nothing was tried"
    kill -s CONT "$stopped"
    status=0
    wait "$tracer" || status=$?
    [ "$(ls users-pages)" = 0001.djvu ] && [ "$(cat users-pages/0001.djvu)" = "the user's page" ] ||
      fail "djvused wrote through the link: the user's folder holds $(ls users-pages | tr '\n' ' ')"
    [ "$status" -eq 0 ] || fail "the run ended with $status: $(cat said.txt)"
    check_split document.djvu document-pages/held-output
    # DIR swapped for a link to the user's folder as a failed run begins to
    # clean up: the clean-up goes on in the folder it holds. A djvused that
    # loses page 7 fails the run; strace stops the run (SIGSTOP) as it finds
    # page 7 missing, before anything is removed (it opens the page by its
    # name alone in the output it holds, which -P matches), and lets it go
    # once DIR is swapped.
    mkdir -p bin users-book/output
    printf '#!/bin/sh\n"%s" "$@"\nstatus=$?\nrm -f 0007.djvu output/0007.djvu\nexit $status\n' "$(command -v djvused)" > bin/djvused
    chmod +x bin/djvused
    for name in output/0001.djvu output/0002.djvu script.txt .djvu-split-document-run; do
      printf "the user's %s\n" "$name" > "users-book/$name"
    done
    users_before=$(cd users-book && find . -printf '%p %s\n' | sort && cat output/* script.txt .djvu-split-document-run)
    rm held.trace
    PATH=$PWD/bin:$PATH traced -qq -o held.trace -P 0007.djvu -e trace=openat \
      -e inject=openat:signal=SIGSTOP "$program" document.djvu book > said.txt 2>&1 &
    tracer=$!
    wait_for_stop held.trace "$tracer"
    [ "$stopped" = "$pid" ] && [ -e book/output/0012.djvu ] && [ ! -e book/output/0007.djvu ] ||
      fail "the run was stopped elsewhere than as it found page 7 missing: $(ls book/output | tr '\n' ' ')"
    mv book book.held && ln -s users-book book
    kill -s CONT "$pid"
    status=0
    wait "$tracer" || status=$?
    [ "$status" -eq 1 ] && grep -qF "page 7 of 12" said.txt || fail "the run ended with $status: $(cat said.txt)"
    [ "$(cd users-book && find . -printf '%p %s\n' | sort && cat output/* script.txt .djvu-split-document-run)" = \
      "$users_before" ] || fail "the clean-up changed the user's folder: $(ls -AR users-book | tr '\n' ' ')"
    [ -z "$(ls -A book.held)" ] ||
      fail "the clean-up left in the folder it held: $(ls -A book.held | tr '\n' ' '); it said $(cat said.txt)"
    ;;
  two_take_overs_at_once)
    with_djvused_engine
    # A take-over held at its first removal, under the ended run's lock,
    # while a second take-over of the same leftover runs whole: the second
    # refuses, and the first splits. The leftover is a run's whose djvused
    # killed it once the pages were saved.
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    mkdir bin
    printf '#!/bin/sh\n"%s" "$@"\nkill -s KILL $PPID\n' "$(command -v djvused)" > bin/djvused
    chmod +x bin/djvused
    status=0
    PATH=$PWD/bin:$PATH "$program" document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -eq 137 ] && [ -e document-pages/.djvu-split-document-run ] ||
      fail "the run to be taken over was not killed with its marker in: $status, $(cat said.txt)"
    traced -o /dev/null -e trace=unlink,unlinkat -e inject=unlink,unlinkat:delay_enter=2000000:when=1 \
      "$program" document.djvu > first.txt 2>&1 &
    first=$!
    # Once the first holds the ended run's marker locked.
    marker_inode=$(stat -c %i document-pages/.djvu-split-document-run)
    for ((tick = 0; tick < 200; tick++)); do
      grep -qE "^[0-9]+: (OFDLCK|FLOCK) +ADVISORY +WRITE .*:$marker_inode " /proc/locks && break
      sleep 0.05
    done
    grep -qE ":$marker_inode " /proc/locks || fail "the first take-over never locked the marker: $(cat first.txt)"
    expect 2 "another run is splitting into document-pages" "$program" document.djvu
    status=0
    wait "$first" || status=$?
    [ "$status" -eq 0 ] && grep -qF "removed what an interrupted run left in document-pages" first.txt ||
      fail "the first take-over ended with $status and said: $(cat first.txt)"
    check_split document.djvu document-pages/output
    only_pages_and_script document-pages 12
    ;;
  killed_as_it_ends)
    # Killed at its last call, the removal of its marker, once the split is
    # whole: the same command checks every page, removes the marker, and
    # finds the document split.
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    status=0
    traced -o /dev/null -e trace=unlink,unlinkat -e inject=unlink,unlinkat:signal=KILL:when=1 \
      "$program" document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -eq 137 ] && [ -e document-pages/.djvu-split-document-run ] ||
      fail "the run was not killed with its marker in: $status, $(ls -A document-pages | tr '\n' ' ')"
    expect 0 "document.djvu: already split: 12 pages in document-pages/output; the marker of the run that split it" \
      "$program" document.djvu
    only_pages_and_script document-pages 12
    check_split document.djvu document-pages/output
    ;;
  chosen_pages)
    # The pages asked for, each byte for byte what djvused's own select and
    # save-page-with give, under its own number; a library where one
    # document has none of them; a malformed list, refused before anything.
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    bash "$source_dir/tests/make-sample-document.sh" short.djvu 2
    expect 2 "short.djvu has 2 pages, none of them among the pages asked for (11-,3,5-4); nothing was kept" \
      "$program" --pages=11-,3,5-4 document.djvu short.djvu
    grep -qF "document.djvu: saved 5 of 12 pages in document-pages/output" said.txt ||
      fail "the selection's line does not say what was saved: $(cat said.txt)"
    [ ! -e short-pages ] || fail "the refused document left short-pages"
    [ "$(ls document-pages/output | tr '\n' ' ')" = "0003.djvu 0004.djvu 0005.djvu 0011.djvu 0012.djvu " ] ||
      fail "the selection saved $(ls document-pages/output | tr '\n' ' ')"
    mkdir by-djvused
    for page in 3 4 5 11 12; do
      name=$(printf '%04d.djvu' "$page")
      djvused document.djvu -e "select $page; save-page-with by-djvused/$name"
      cmp document-pages/output/$name by-djvused/$name || fail "page $page differs from djvused's own"
    done
    cmp -s document-pages/script.txt <(for page in 3 4 5 11 12; do
      printf 'select %d\r\nsave-page-with  output/%04d.djvu\r\n' "$page" "$page"
    done) || fail "script.txt is not the entries of the pages saved: $(cat document-pages/script.txt)"
    expect 2 "'3-x' in the page list 1,3-x is no page number" "$program" -p 1,3-x document.djvu fresh
    [ ! -e fresh ] || fail "the refused list made fresh"
    ;;
  dry_run_quiet_and_json)
    # A dry run tells and makes nothing, here or in a DIR that is not
    # empty; a quiet split says nothing at all; --json prints JSON Lines.
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    : > said.txt
    before=$(ls -A)
    expect 0 "document.djvu: would save 12 pages in document-pages/output, 0001.djvu to 0012.djvu; would make document-pages" \
      "$program" -n document.djvu
    [ "$(ls -A)" = "$before" ] || fail "the dry run made $(ls -A | tr '\n' ' ')"
    mkdir taken && echo mine > taken/notes.txt
    expect 2 "taken already exists and is not an empty directory" "$program" --dry-run document.djvu taken
    [ "$(ls -A taken)" = notes.txt ] || fail "the dry run changed taken: $(ls -A taken | tr '\n' ' ')"
    "$program" -q document.djvu > said.txt 2>&1 || fail "the quiet split ended with $?: $(cat said.txt)"
    [ ! -s said.txt ] || fail "the quiet split said: $(cat said.txt)"
    check_split document.djvu document-pages/output
    # --json: each line parses, the words go to the standard error, and the
    # files named are those in output.
    status=0
    "$program" --json document.djvu taken > lines.json 2> words.txt || status=$?
    [ "$status" -eq 2 ] || fail "--json with a refused DIR ended with $status: $(cat words.txt)"
    jq -e . lines.json > /dev/null || fail "--json printed what is not JSON: $(cat lines.json)"
    [ "$(jq -r .outcome lines.json | tr '\n' ' ')" = "refused null " ] && grep -qF "taken" words.txt ||
      fail "--json printed $(cat lines.json), and said $(cat words.txt)"
    "$program" --json -p 2,11- document.djvu chosen > lines.json 2> words.txt ||
      fail "--json ended with $?: $(cat words.txt)"
    [ "$(jq -r 'select(.saved) | .saved[].file' lines.json | tr '\n' ' ')" = \
      "$(ls -d chosen/output/* | tr '\n' ' ')" ] || fail "--json names other files than output holds: $(cat lines.json)"
    [ "$(jq -r 'select(.summary) | .status' lines.json)" = 0 ] || fail "no summary of status 0: $(cat lines.json)"
    grep -qF "saved 3 of 12 pages" words.txt || fail "--json's words: $(cat words.txt)"
    ;;
  titled_pages)
    bash "$source_dir/tests/make-sample-document.sh" titled.djvu 9
    give_pages_titles titled.djvu
    : > said.txt
    before=$(ls -A)
    expect 0 "titled.djvu: would save 9 pages in titled-pages/output, first i.djvu, last 0009.djvu" \
      "$program" -n --names=title titled.djvu
    [ "$(ls -A)" = "$before" ] || fail "the dry run made $(ls -A | tr '\n' ' ')"
    "$program" --names=title --json titled.djvu > lines.json 2> words.txt || fail "ended with $?: $(cat words.txt)"
    grep -qF "titled.djvu: saved 9 pages in titled-pages/output, 8 named after their titles" words.txt ||
      fail "the line does not say how the pages were named: $(cat words.txt)"
    [ "$(ls titled-pages/output | wc -l)" -eq 9 ] || fail "output holds: $(ls titled-pages/output | tr '\n' '|')"
    mkdir by-djvused
    for page in 1 2 3 4 5 6 7 8 9; do
      name=${titled_names[page - 1]}
      djvused titled.djvu -e "select $page; save-page-with by-djvused/$page.djvu"
      cmp "titled-pages/output/$name" by-djvused/$page.djvu || fail "page $page, $name, differs from djvused's own"
    done
    cmp -s titled-pages/script.txt <(the_tools_script 9) || fail "script.txt is not the tool's script"
    [ "$(jq -r '.saved[]?.file' lines.json)" = "$(printf 'titled-pages/output/%s\n' "${titled_names[@]}")" ] ||
      fail "--json names other files: $(cat lines.json)"
    [ "$(jq -r '.saved[]?.title' lines.json | sed -n '2p;8,10p')" = "$(printf 'Глава 1\ntwo\nlines\nnull')" ] ||
      fail "--json gives other titles: $(cat lines.json)"
    # The number first, then the title as --names=title makes it safe: from
    # the program's own reading, and from djvused's listing.
    expect 0 "titled.djvu: would save 9 pages in numbered/output, first 0001 i.djvu, last 0009.djvu" \
      "$program" -n --names=number-title titled.djvu numbered
    for engine in itself djvused; do
      options=(--names number-title)
      [ "$engine" = djvused ] && options+=(--djvused)
      expect 0 "titled.djvu: saved 9 pages in numbered-by-$engine/output, 8 named after their titles" \
        "$program" "${options[@]}" titled.djvu "numbered-by-$engine"
      [ "$(ls "numbered-by-$engine/output")" = "$(printf '%s\n' "${numbered_titled_names[@]}")" ] ||
        fail "--names=number-title by $engine saved: $(ls "numbered-by-$engine/output" | tr '\n' '|')"
      for page in 1 2 3 4 5 6 7 8 9; do
        cmp "numbered-by-$engine/output/${numbered_titled_names[page - 1]}" by-djvused/$page.djvu ||
          fail "page $page, by $engine, differs from djvused's own"
      done
      cmp -s "numbered-by-$engine/script.txt" <(the_tools_script 9) || fail "script.txt by $engine is not the tool's"
    done
    ;;
  splits_documents_itself)
    # A djvused on PATH that says when it is started.
    mkdir bin
    printf '#!/bin/sh\necho "$*" >> "%s/djvused-started.txt"\nexec "%s" "$@"\n' "$PWD" "$(command -v djvused)" > bin/djvused
    chmod +x bin/djvused
    bash "$source_dir/tests/make-sample-document.sh" bilevel.djvu 12
    djvused bilevel.djvu -e 'select 3; save-page-with single.djvu'
    cp bilevel.djvu rich.djvu
    printf '(page 0 0 500 120 (line 0 0 500 120 (word 0 0 100 20 "hello")))\n' > text
    printf '(maparea "http://example.org" "a link" (rect 0 0 10 10))\n' > annotations
    printf '(bookmarks ("One" "#1") ("Two" "#2"))\n' > outline
    djvused rich.djvu -e 'select 2; set-txt text; select 3; set-ant annotations; set-outline outline; set-thumbnails 64; save'
    python3 -c "
w, h = 120, 80
open('colour.ppm', 'wb').write(b'P6 %d %d 255\\n' % (w, h) + bytes(v for y in range(h) for x in range(w) for v in (x * 2 % 256, y * 3 % 256, (x + y) % 256)))"
    c44 colour.ppm colour1.djvu && c44 -slice 50+20 colour.ppm colour2.djvu
    djvm -c colour.djvu colour1.djvu colour2.djvu single.djvu
    for page in 1 2 3 4 5; do
      bash "$source_dir/tests/make-sample-document.sh" "one-$page.djvu" 1
      ddjvu -format=pbm -page=1 "one-$page.djvu" "page-$page.pbm"
    done
    minidjvu -d 300 -p 2 page-1.pbm page-2.pbm page-3.pbm page-4.pbm page-5.pbm dictionaries.djvu > /dev/null
    cp dictionaries.djvu shared.djvu
    djvused shared.djvu -e 'create-shared-ant; select-shared-ant; set-ant annotations; select 2; set-page-title "ii"; save'
    a_big_document big.djvu
    # pdf2djvu's pages: text layers, shared annotations, titles, an outline.
    python3 "$source_dir/tests/make-sample-pdf.py" book.pdf 3
    pdf2djvu -q -o pdf.djvu book.pdf
    # The same documents as indirect ones, their files beside an index.
    for document in rich colour shared pdf; do
      mkdir "$document-beside" && djvmcvt -i "$document.djvu" "$document-beside" index.djvu
    done
    for document in bilevel single rich colour dictionaries shared pdf big \
      rich-beside/index colour-beside/index shared-beside/index pdf-beside/index; do
      PATH="$PWD/bin:$PATH" "$program" "$document.djvu" > said.txt 2>&1 || fail "$document.djvu: ended with $?: $(cat said.txt)"
      [ ! -e djvused-started.txt ] || fail "$document.djvu: djvused was started: $(cat djvused-started.txt)"
      ! grep -q "djvused splits it" said.txt || fail "$document.djvu: $(cat said.txt)"
      pages=$(djvused -e n "$document.djvu")
      [ "$(ls "$document-pages/output" | wc -l)" -eq "$pages" ] || fail "$document.djvu: not $pages pages saved"
      only_pages_and_script "$document-pages" "$pages"
      # Every page, minidjvu's of five alike among them.
      same_as_djvused_saves "$document.djvu" "$document-pages/output" --alike
    done
    PATH="$PWD/bin:$PATH" "$program" --names=title shared.djvu titled > said.txt 2>&1 ||
      fail "--names=title ended with $?: $(cat said.txt)"
    [ ! -e djvused-started.txt ] && [ "$(ls titled/output | tr '\n' ' ')" = "0001.djvu 0003.djvu 0004.djvu 0005.djvu ii.djvu " ] ||
      fail "--names=title named the pages $(ls titled/output | tr '\n' ' ')"
    # An indirect document whose page file is a link goes to djvused, which
    # the program says; the pages are djvused's, whole.
    mkdir pages-beside && djvmcvt -i bilevel.djvu pages-beside index.djvu
    second=$(djvused -e ls pages-beside/index.djvu | awk '$1 == 2 && $2 == "P" { print $4 }')
    mv "pages-beside/$second" . && ln -s "../$second" "pages-beside/$second"
    PATH="$PWD/bin:$PATH" "$program" pages-beside/index.djvu > said.txt 2>&1 || fail "index.djvu: ended with $?: $(cat said.txt)"
    grep -qF "index.djvu: djvused splits it: its file $second cannot be read (Too many levels of symbolic links)" said.txt &&
      [ -e djvused-started.txt ] || fail "index.djvu went to djvused unsaid: $(cat said.txt)"
    check_split bilevel.djvu pages-beside/index-pages/output
    # Several at once (-j 2): each written on a thread of the program's
    # own, the same bytes again.
    mkdir side
    rm -f djvused-started.txt
    cp bilevel.djvu rich.djvu colour.djvu shared.djvu pdf.djvu side/
    PATH="$PWD/bin:$PATH" traced -f -qq -e trace=clone,clone3,execve -o started.txt "$program" -j 2 side/*.djvu \
      > said.txt 2>&1 || fail "-j 2 ended with $?: $(cat said.txt)"
    [ ! -e djvused-started.txt ] || fail "-j 2: djvused was started: $(cat djvused-started.txt)"
    writers=$(grep -c CLONE_THREAD started.txt || true)
    [ "$writers" -eq 5 ] || fail "-j 2: $writers threads wrote pages, not 5: $(cat started.txt)"
    [ "$(grep -c execve started.txt)" -eq 1 ] || fail "-j 2 started processes: $(grep execve started.txt)"
    for document in bilevel rich colour shared pdf; do
      diff -r "side/$document-pages" "$document-pages" || fail "-j 2: $document.djvu came out otherwise"
    done
    # Every page of the 1000, and the same script: djvused saves each with
    # save-page-with under --djvused.
    for document in bilevel big; do
      "$program" --djvused "$document.djvu" "$document-by-djvused" > said.txt 2>&1 || fail "--djvused ended with $?: $(cat said.txt)"
      diff -r "$document-pages" "$document-by-djvused" || fail "$document.djvu: --djvused saved other bytes than the program itself"
    done
    ;;
  interrupted_as_it_writes)
    a_big_document big.djvu
    # Past its folders and marker, into the pages.
    status=0
    traced -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=SIGINT:when=300 "$program" big.djvu \
      > said.txt 2>&1 || status=$?
    [ "$status" -eq 130 ] || fail "SIGINT: the program ended with $status: $(cat said.txt)"
    [ ! -e big-pages ] || fail "SIGINT: big-pages is left, holding $(ls big-pages/output | wc -l) pages"
    status=0
    traced -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=SIGKILL:when=300 "$program" big.djvu \
      > said.txt 2>&1 || status=$?
    [ -e big-pages/.djvu-split-document-run ] && [ "$(ls big-pages/output | wc -l)" -gt 100 ] ||
      fail "SIGKILL: no sign of the killed run in big-pages (status $status)"
    expect 0 "removed what an interrupted run left in big-pages" "$program" big.djvu
    [ "$(ls big-pages/output | wc -l)" -eq 1000 ] || fail "the rerun saved $(ls big-pages/output | wc -l) pages"
    same_as_djvused_saves big.djvu big-pages/output
    only_pages_and_script big-pages 1000
    ;;
  library_split_again)
    bash "$source_dir/tests/make-sample-document.sh" book.djvu 3
    for number in $(seq -w 1 30); do cp book.djvu "L$number.djvu"; done
    rm book.djvu
    # SIGINT as the 8th book's folder is made (each book makes two, its folder
    # and output): 7 books are split by then.
    status=0
    traced -f -qq -o /dev/null -e trace=mkdir,mkdirat -e inject=mkdir,mkdirat:signal=SIGINT:when=15 \
      "$program" --json -j 1 \
      L*.djvu > first.json 2> said.txt || status=$?
    [ "$status" -eq 130 ] || fail "SIGINT: the program ended with $status: $(cat said.txt)"
    summary=$(jq -c 'select(.summary) | [.split, .interrupted_documents, .not_begun, .status]' first.json)
    [ "$summary" = "[7,1,22,130]" ] || fail "SIGINT: the summary is $summary: $(cat first.json)"
    [ "$(jq -r 'select(.outcome == "interrupted") | .reason' first.json)" = interrupted ] ||
      fail "SIGINT: no document is told interrupted: $(cat first.json)"
    [ ! -e L08-pages ] || fail "SIGINT: L08-pages is left"
    expect 0 "7 already split" "$program" -j 1 L*.djvu
    grep -qF "L01.djvu: already split: 3 pages in L01-pages/output" said.txt || fail "no word of L01: $(cat said.txt)"
    grep -qF "23 of 30 documents split" said.txt || fail "the rerun did not split the rest: $(cat said.txt)"
    for number in $(seq -w 1 30); do only_pages_and_script "L$number-pages" 3; done
    check_split L30.djvu L30-pages/output
    # Again: everything is done, and --json says so of each.
    "$program" --json L*.djvu > again.json 2> said.txt || fail "a third run failed: $(cat said.txt)"
    [ "$(jq -r 'select(.document) | .outcome + " " + .reason' again.json | sort -u)" = "already split already-split" ] ||
      fail "the third run: $(cat again.json)"
    # A changed page, and another selection: refused, with nothing touched.
    printf 'x' >> L01-pages/output/0002.djvu
    before=$(find L01-pages L02-pages -type f -exec sha256sum {} + | sort)
    expect 2 "L01-pages holds a split of another version of L01.djvu or of other pages (page 2 of 3" \
      "$program" L01.djvu
    "$program" --json -p 1-2 L02.djvu > other.json 2> said.txt && fail "another -p was not refused"
    [ "$(jq -r 'select(.document) | .reason' other.json)" = another-split ] || fail "-p 1-2: $(cat other.json)"
    [ "$(find L01-pages L02-pages -type f -exec sha256sum {} + | sort)" = "$before" ] ||
      fail "a refused run changed the split it found"
    # djvused's split, checked page by page as whole.
    expect 0 "saved 3 pages" "$program" --djvused L01.djvu djvused-pages
    expect 0 "L01.djvu: already split: 3 pages in djvused-pages/output" "$program" --djvused L01.djvu djvused-pages
    head -c 40 djvused-pages/output/0003.djvu > cut && mv cut djvused-pages/output/0003.djvu
    expect 2 "djvused-pages/output/0003.djvu, is cut short" "$program" --djvused L01.djvu djvused-pages
    ;;
  same_document_twice_at_once)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 12
    for round in 1 2 3 4 5 6; do
      twice_at_once "$program" document.djvu
      [ "$(cat first.txt second.txt | grep -c "saved 12 pages")" -eq 1 ] ||
        fail "round $round: not exactly one run split it: $(cat first.txt second.txt)"
      case $statuses in
        "0 2 " | "2 0 ")
          grep -qE "another run|already exists and is not an empty directory" first.txt second.txt ||
            fail "round $round: the refused run does not say why: $(cat first.txt second.txt)"
          ;;
        "0 0 ")
          grep -qF "document.djvu: already split: 12 pages in document-pages/output" first.txt second.txt ||
            fail "round $round: both runs ended 0, and neither says it was already split: $(cat first.txt second.txt)"
          ;;
        *) fail "round $round: the two runs ended with $statuses: $(cat first.txt second.txt)" ;;
      esac
      check_split document.djvu document-pages/output
      only_pages_and_script document-pages 12
      rm -r document-pages
    done
    ;;
  file_size_limit)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 40
    # 1 KiB: less than the script of 40 pages.
    expect 1 "File too large" bash -c 'ulimit -f 1 && exec "$0" document.djvu' "$program"
    grep -qF "nothing was kept" said.txt || fail "the message does not say what was kept: $(cat said.txt)"
    [ ! -e document-pages ] || fail "the failed run left document-pages: $(ls -A document-pages | tr '\n' ' ')"
    # A page that the disk takes but cannot give back fails as a write.
    expect 1 "cannot write document-pages/output/0002.djvu: Input/output error; nothing was kept" \
      traced -f -qq -o /dev/null -P "$PWD/document-pages/output/0002.djvu" -e trace=pread64 \
      -e inject=pread64:error=EIO "$program" document.djvu
    [ ! -e document-pages ] || fail "the failed read-back left document-pages: $(ls -A document-pages | tr '\n' ' ')"
    expect 0 "saved 40 pages" "$program" document.djvu
    ;;
  relative_path_entry)
    bash "$source_dir/tests/make-sample-document.sh" document.djvu 3
    mkdir tools && ln -s "$(command -v djvused)" tools/djvused
    expect 0 "saved 3 pages" env PATH=tools "$program" document.djvu split-1
    check_split document.djvu split-1/output
    (cd tools && expect 0 "saved 3 pages" env PATH=. "$program" ../document.djvu ../split-2)
    check_split document.djvu split-2/output
    ;;
  agrees_with_djvused_on_mutated_documents)
    # Documents changed at random (mutate-documents.py, seeded), split by the
    # program alone, with no djvused on its PATH.
    python3 "$source_dir/tests/make-sample-pdf.py" book.pdf 2
    pdf2djvu -q -o pdf.djvu book.pdf
    fixtures=$source_dir/tests/fixtures
    mkdir mutated beside bin
    # MUTATED_DOCUMENTS=N and MUTATION_SEED=S make a longer or another run.
    count=${MUTATED_DOCUMENTS:-240}
    seed=${MUTATION_SEED:-2}
    python3 "$source_dir/tests/mutate-documents.py" "$seed" "$count" mutated pdf.djvu "$fixtures/three-minimal-pages.djvu" \
      "$fixtures/seven-pages-four-shared-dictionaries.djvu" "$fixtures/shared-annotations-titles-thumbnails.djvu" \
      "$fixtures/two-page-bundle.djvu" "$fixtures/page-saved-by-djvused.djvu"
    # Indexes of an indirect document, beside its files.
    cp "$fixtures"/indirect-shared-annotations/* beside/
    python3 "$source_dir/tests/mutate-documents.py" "$((seed + 1))" "$((count / 4))" beside beside/index.djvu
    split=0 refused=0 failed=0 unsaved=0 dropped=0 not_djvu=0 documents=0
    for document in mutated/*.djvu beside/mutated-*.djvu; do
      documents=$((documents + 1))
      status=0
      env PATH="$PWD/bin" "$program" -q "$document" pages > said.txt 2>&1 || status=$?
      case $status in
        0)
          split=$((split + 1))
          # Each page written is byte for byte what djvused's own
          # save-page-with saves of it, wherever djvused saves it.
          for page in pages/output/*.djvu; do
            number=$((10#$(basename "$page" .djvu)))
            rm -f by-djvused.djvu
            status=0
            timeout 20 djvused "$document" -e "select $number; save-page-with by-djvused.djvu" > djvused-said.txt 2>&1 ||
              status=$?
            if [ -e by-djvused.djvu ]; then
              cmp -s "$page" by-djvused.djvu && continue
              # djvused drops an INCL whose id ends in a byte that is no
              # part of a UTF-8 character (a name in Latin-1 or CP1251), and
              # the page loses what the file holds; the program's page keeps
              # it. That, and only that, may tell the two apart.
              python3 "$source_dir/tests/mutate-documents.py" --dropped-include "$document" "$page" by-djvused.djvu \
                > /dev/null || fail "$document: page $number differs from djvused's own"
              dropped=$((dropped + 1))
            else
              # djvused fails on the document for a fault outside the page
              # (it crashes on a broken thumbnail, refuses a broken
              # outline): the page written must still be one it reads.
              unsaved=$((unsaved + 1))
              [ "$(timeout 20 djvused "$page" -e n 2> /dev/null)" = 1 ] ||
                fail "$document: page $number written, which djvused cannot read, nor save of the document (status $status: $(head -c 200 djvused-said.txt | tr '\n' ' '))"
            fi
          done
          rm -r pages
          ;;
        1)
          failed=$((failed + 1))
          grep -q "nothing was kept" said.txt && [ ! -e pages ] || fail "$document: a failure left something: $(cat said.txt)"
          ;;
        2)
          if grep -qF "$document is not a DjVu document" said.txt; then
            # djvused cannot open it, or saves it as the FORM it is, which
            # is no page.
            not_djvu=$((not_djvu + 1))
            rm -f by-djvused.djvu
            timeout 20 djvused "$document" -e "select 1; save-page-with by-djvused.djvu" > /dev/null 2>&1 || true
            [ ! -e by-djvused.djvu ] || [ "$(head -c 16 by-djvused.djvu | tail -c 4)" != DJVU ] ||
              fail "$document: refused as no DjVu document, but djvused saves a page of it"
          else
            refused=$((refused + 1))
            grep -q "needs djvused, which was not found" said.txt || fail "$document: refused: $(cat said.txt)"
          fi
          ;;
        *) fail "$document: ended with $status: $(cat said.txt)" ;;
      esac
    done
    echo "of $documents changed documents: $split split, each page as djvused saves it (or, for $unsaved pages of documents djvused fails on, one it reads;" \
      "for $dropped pages, djvused's less a file whose id ends in a byte outside UTF-8, which djvused drops);" \
      "$refused left to djvused; $failed failed with nothing kept; $not_djvu refused as no DjVu document"
    # The seeds give both kinds in numbers, so that neither side shrinks
    # unseen.
    [ "$split" -ge $((count / 8)) ] && [ "$refused" -ge $((count / 8)) ] || fail "too few of one kind: $split split, $refused left to djvused"
    ;;
  hostile_documents)
    # Documents made by hand to break a reader, and the pages djvused's
    # save-page-with saves of them (tests/fixtures/hostile/NAME.pN.djvu).
    hostile=$source_dir/tests/fixtures/hostile
    mkdir bin made
    printf '#!/bin/sh\necho "$*" >> "%s/djvused-started.txt"\nexec "%s" "$@"\n' "$PWD" "$(command -v djvused)" > bin/djvused
    chmod +x bin/djvused
    # A page that includes a file that includes the next, 30000 files deep:
    # djvused itself crashes on it. The files of a chain hold nothing but
    # their INCL, so that its page is what djvused saves of the chain 10
    # files deep: INFO and the page's text.
    python3 "$source_dir/tests/make-hostile-documents.py" made --chain 30000
    mv made/include-chain-30000.djvu .
    # Address space: a limit that a split of an ordinary 40-page document
    # fits in many times over, and that a reader which follows a bomb does
    # not. A sanitized build reserves terabytes of it for its shadow memory,
    # and runs without one.
    memory_limit=$((200 * 1024))
    if [ "${SANITIZED_BUILD:-0}" = 1 ]; then
      echo "NOTE: a sanitized build cannot run under ulimit -v: the documents are split with no memory limit"
    fi
    # split_hostile DOCUMENT: the program on DOCUMENT, under the memory
    # limit and with the djvused of bin on its PATH; its words in said.txt,
    # its status in $status.
    split_hostile() {
      rm -f djvused-started.txt
      status=0
      if [ "${SANITIZED_BUILD:-0}" = 1 ]; then
        PATH="$PWD/bin:$PATH" timeout 60 "$program" "$1" < /dev/null > said.txt 2>&1 || status=$?
      else
        PATH="$PWD/bin:$PATH" bash -c 'ulimit -v "$0" && exec timeout 60 "$@"' "$memory_limit" "$program" "$1" \
          < /dev/null > said.txt 2>&1 || status=$?
      fi
    }
    bash "$source_dir/tests/make-sample-document.sh" forty.djvu 40
    split_hostile forty.djvu
    [ "$status" -eq 0 ] && grep -qF "saved 40 pages" said.txt ||
      fail "an ordinary 40-page document does not split under the limit: $status, $(cat said.txt)"
    # DOCUMENT|STATUS|READER|WORDS|PAGES|DJVUSED_SAYS: the program ends with
    # STATUS and says WORDS (besides the document's name); READER "itself"
    # reads it with no djvused started, and "djvused" has djvused split it,
    # which it says; PAGES are the fixtures that its pages 1, 2 ... must be,
    # byte for byte. Where a split fails, WORDS are on the line that says
    # nothing was kept, and so are djvused's own words where it failed
    # (DJVUSED_SAYS, after its "***").
    while IFS='|' read -r document expected reader words pages djvused_says; do
      [ -f "$document.djvu" ] || cp "$hostile/$document.djvu" .
      split_hostile "$document.djvu"
      said=$(cat said.txt)
      [ "$status" -eq "$expected" ] && [[ ${said//"$document.djvu"/} == *"$words"* ]] ||
        fail "$document.djvu: ended with $status, not $expected, or did not say '$words': $said"
      if [ "$reader" = itself ]; then
        [ ! -e djvused-started.txt ] || fail "$document.djvu: djvused was started: $(cat djvused-started.txt); $said"
        ! grep -q "djvused splits it" said.txt || fail "$document.djvu: $said"
      else
        [ -e djvused-started.txt ] && grep -q "$document.djvu: djvused splits it" said.txt ||
          fail "$document.djvu: not left to djvused, or not said so: $said"
      fi
      if [ "$expected" -ne 0 ]; then
        [ ! -e "$document-pages" ] || fail "$document.djvu: the run ended with $status and left $document-pages"
        if [ "$expected" -eq 1 ]; then
          grep -F "nothing was kept" said.txt | grep -qF -- "$words" || fail "$document.djvu: the failure does not say why: $said"
          [ -z "$djvused_says" ] || grep -F "nothing was kept" said.txt | grep -qE -- "\(djvused: \*\*\* .*$djvused_says" ||
            fail "$document.djvu: the failure does not carry djvused's reason, '$djvused_says': $said"
        fi
        continue
      fi
      read -ra pages <<< "$pages"
      only_pages_and_script "$document-pages" "${#pages[@]}"
      for ((page = 1; page <= ${#pages[@]}; page++)); do
        cmp "$document-pages/output/$(printf '%04d.djvu' "$page")" "$hostile/${pages[page - 1]}.djvu" ||
          fail "$document.djvu: page $page is not ${pages[page - 1]}.djvu"
      done
    done << 'EOF'
repeated-include|0|itself|saved 2 pages|repeated-include.p1 repeated-include.p2
nested-repeated-include|0|itself|saved 2 pages|nested-repeated-include.p1 nested-repeated-include.p2
include-bomb|0|itself|saved 1 page|include-bomb.p1
zero-length-chunk|0|itself|saved 2 pages|zero-length-chunk.p1 zero-length-chunk.p2
zero-length-chunk-in-shared|0|itself|saved 2 pages|zero-length-chunk-in-shared.p1 zero-length-chunk-in-shared.p2
include-chain-10|0|itself|saved 1 page|include-chain-10.p1
include-chain-30000|0|itself|saved 1 page|include-chain-10.p1
ascii-id-shared|0|itself|saved 1 page|ascii-id-shared.p1
latin1-id-shared|0|itself|saved 1 page|ascii-id-shared.p1
include-circle|2|itself|page 1 includes shared files that include each other in a circle|
circle-after-a-page|2|itself|page 2 includes shared files that include each other in a circle|
self-include|0|itself|saved 1 page|self-include.p1
directory-bomb|2|itself|decodes to far more than its bytes can hold|
duplicate-id|1|djvused|djvused could not count its pages||Failed to open document
empty-id-page|0|djvused|saved 2 pages|empty-id-page.p1 empty-id-page.p2
empty-id-shared|0|djvused|saved 2 pages|empty-id-shared.p1 empty-id-shared.p2
dot-id-page|1|djvused|page 2 of 2, dot-id-page-pages/output/0002.djvu, does not hold exactly one page|
dot-id-shared|0|djvused|saved 2 pages|dot-id-shared.p1 dot-id-shared.p2
dot-dot-id-page|1|djvused|page 2 of 2, dot-dot-id-page-pages/output/0002.djvu, is missing||points outside of the bundled document
dot-dot-id-shared|0|djvused|saved 2 pages|dot-dot-id-shared.p1 dot-dot-id-shared.p2
dot-slash-id-page|0|djvused|saved 2 pages|dot-slash-id-page.p1 dot-slash-id-page.p2
dot-dot-id-page-after-shared|1|djvused|page 2 of 2, dot-dot-id-page-after-shared-pages/output/0002.djvu, is missing||points outside of the bundled document
EOF
    # With djvused alone, where the directory lists a shared file: djvused
    # stops at the page it cannot save, short of the files counted, and the
    # failure carries its reason all the same.
    rm -rf dot-dot-id-page-after-shared-pages
    expect 1 "nothing was kept" env PATH="$PWD/bin:$PATH" "$program" --djvused dot-dot-id-page-after-shared.djvu
    grep -F "nothing was kept" said.txt | grep -qF "(djvused: *** " ||
      fail "the failure does not carry djvused's reason: $(cat said.txt)"
    # Only page 2 goes round in a circle: page 1 alone splits.
    rm -rf circle-after-a-page-pages
    expect 0 "saved 1 of 2 pages" "$program" -p 1 circle-after-a-page.djvu
    cmp circle-after-a-page-pages/output/0001.djvu "$hostile/circle-after-a-page.p1.djvu" ||
      fail "page 1 of circle-after-a-page.djvu is not circle-after-a-page.p1.djvu"
    # Written beside its files, it is an index; its row is the unit tests'.
    cp "$hostile/indirect-named-otherwise.djvu" .
    # Every document of the fixtures has its row above.
    for document in "$hostile"/*.djvu; do
      name=$(basename "$document" .djvu)
      [[ $name == *.p[0-9]* ]] || [ -e "$name.djvu" ] || fail "$name.djvu of $hostile is not tried"
    done
    ;;
  speaks_the_users_language)
    use_locales ru_RU.UTF-8 en_US.UTF-8
    DJVU_SPLIT_LOCALEDIR=$(dirname "$program")/locale
    export DJVU_SPLIT_LOCALEDIR
    [ -f "$DJVU_SPLIT_LOCALEDIR/ru/LC_MESSAGES/djvu-split-script.mo" ] ||
      fail "no Russian catalog in $DJVU_SPLIT_LOCALEDIR"
    for pages in 1 2 5 21 40; do bash "$source_dir/tests/make-sample-document.sh" "p$pages.djvu" "$pages"; done
    djvm -c big.djvu $(printf 'p40.djvu %.0s' {1..25})
    mkdir volume
    mount -t tmpfs -o size=48k tmpfs volume
    cp p40.djvu volume/document.djvu
    # says LANGUAGE ENVIRONMENT...: the runs in that environment, each
    # message as the language has it, line for line.
    says() {
      local language=$1 line
      shift
      rm -rf p*-pages
      "$@" "$program" p1.djvu p2.djvu p5.djvu p21.djvu missing.djvu > said.txt 2>&1 && status=0 || status=$?
      "$@" "$program" volume/document.djvu >> said.txt 2>&1 && status=$status,0 || status=$status,$?
      traced -f -qq -o /dev/null -e trace=openat -e inject=openat:signal=SIGINT:when=300 \
        "$@" "$program" -j 1 big.djvu p2.djvu p1.djvu >> said.txt 2>&1 && status=$status,0 || status=$status,$?
      [ "$status" = 2,1,130 ] || fail "$*: the runs ended with $status, not 2,1,130: $(cat said.txt)"
      while IFS= read -r line; do
        grep -qxE -- "$line" said.txt || fail "$* said no line '$line', but:
$(cat said.txt)"
      done < <(expected_words "$language")
      [ "$(ls -A volume)" = document.djvu ] || fail "$*: the full volume holds: $(ls -A volume | tr '\n' ' ')"
      same_as_djvused_saves p21.djvu p21-pages/output
    }
    # expected_words LANGUAGE: the lines of those runs, as extended regular
    # expressions.
    expected_words() {
      case $1 in
        en)
          cat << 'EOF'
p1.djvu: saved 1 page in p1-pages/output
p2.djvu: saved 2 pages in p2-pages/output
p5.djvu: saved 5 pages in p5-pages/output
p21.djvu: saved 21 pages in p21-pages/output
djvu-split-document: no such document: missing.djvu
4 of 5 documents split, 1 refused
djvu-split-document: volume/document.djvu: cannot write volume/document-pages/output/[0-9]{4}.djvu: .+; nothing was kept
djvu-split-document: big.djvu: interrupted; nothing was kept
0 of 3 documents split, 1 interrupted, 2 not begun
djvu-split-document: interrupted; what the run had made for unfinished documents is removed
EOF
          ;;
        ru)
          cat << 'EOF'
p1.djvu: сохранена 1 страница в p1-pages/output
p2.djvu: сохранены 2 страницы в p2-pages/output
p5.djvu: сохранено 5 страниц в p5-pages/output
p21.djvu: сохранена 21 страница в p21-pages/output
djvu-split-document: нет такого документа: missing.djvu
Разделено документов: 4 из 5, отклонено: 1
djvu-split-document: volume/document.djvu: не удаётся записать volume/document-pages/output/[0-9]{4}.djvu: .+; всё созданное удалено
djvu-split-document: big.djvu: прервано; всё созданное удалено
Разделено документов: 0 из 3, прервано: 1, не начато: 2
djvu-split-document: прервано; всё, что запуск успел создать для незавершённых документов, удалено
EOF
          ;;
      esac
    }
    says ru env LC_ALL=ru_RU.UTF-8
    says ru env -u LC_ALL LANG=en_US.UTF-8 LANGUAGE=ru
    says en env LC_ALL=C
    says en env LC_ALL=en_US.UTF-8
    # LANGUAGE counts only where the locale is not C, as gettext has it.
    says en env LC_ALL=C LANGUAGE=ru
    ;;
  output_folder)
    # A library that may not be written in: -o puts the pages elsewhere.
    mkdir library other
    for name in a b; do bash "$source_dir/tests/make-sample-document.sh" "library/$name.djvu" 3; done
    bash "$source_dir/tests/make-sample-document.sh" other/a.djvu 2
    if [ "$(id -u)" -eq 0 ]; then
      # Root writes in a folder of mode 555; nobody writes in an immutable one.
      command -v chattr > /dev/null || fail "chattr not found; install e2fsprogs"
      trap 'chattr -i "$scratch/library"' EXIT
      chattr +i library || fail "chattr +i: this file system keeps no immutable folders"
    else
      trap 'chmod 755 "$scratch/library"' EXIT
      chmod 555 library
    fi
    ! touch library/probe 2> /dev/null || fail "library/ can be written in, so the case shows nothing"
    before=$(ls -A library)
    expect 1 "cannot make the folder library/a-pages" "$program" library/a.djvu
    expect 2 "other/a.djvu would go to pages/of/books/a-pages, as library/a.djvu does in this call" \
      "$program" -j2 -o pages/of/books library/a.djvu library/b.djvu other/a.djvu
    grep -qF "2 of 3 documents split, 1 refused" said.txt || fail "no summary of the refusal: $(cat said.txt)"
    for name in a b; do
      check_split "library/$name.djvu" "pages/of/books/$name-pages/output"
      only_pages_and_script "pages/of/books/$name-pages" 3
    done
    [ "$(ls -A pages/of/books)" = "$(printf 'a-pages\nb-pages')" ] ||
      fail "pages/of/books holds: $(ls -A pages/of/books | tr '\n' ' ')"
    [ "$(ls -A library)" = "$before" ] && [ "$(ls -A other)" = a.djvu ] ||
      fail "beside the documents: $(ls -A library other | tr '\n' ' ')"
    # The same command again finds each split finished there.
    expect 0 "library/b.djvu: already split: 3 pages in pages/of/books/b-pages/output" \
      "$program" -o pages/of/books library/a.djvu library/b.djvu
    # Short options together, and -p given twice: the pages of both lists.
    "$program" -qp2 -p 1 --output=chosen library/b.djvu > said.txt 2>&1 || fail "-qp2 -p 1 ended with $?: $(cat said.txt)"
    [ ! -s said.txt ] || fail "-q said: $(cat said.txt)"
    [ "$(ls chosen/b-pages/output | tr '\n' ' ')" = "0001.djvu 0002.djvu " ] ||
      fail "-p 2 and -p 1 saved: $(ls chosen/b-pages/output | tr '\n' ' ')"
    expect 0 "other/a.djvu: would save 2 pages in elsewhere/a-pages/output, 0001.djvu and 0002.djvu; would make elsewhere/a-pages" \
      "$program" -nj1 -oelsewhere other/a.djvu
    [ ! -e elsewhere ] || fail "the dry run made elsewhere"
    expect 2 "-o cannot go with DOC DIR: dir is no document, so it would be DIR" \
      "$program" -o refused-pages library/a.djvu dir
    # A second name ending in .djvu is a document, which may be missing; a
    # DIR so named ends in a slash.
    expect 2 "no such document: missing.DJVU" "$program" other/a.djvu missing.DJVU
    grep -qF "other/a.djvu: saved 2 pages in other/a-pages/output" said.txt ||
      fail "the document beside the missing one was not split: $(cat said.txt)"
    expect 0 "other/a.djvu: saved 2 pages in pages.djvu/output" "$program" other/a.djvu pages.djvu/
    check_split other/a.djvu pages.djvu/output
    for left in dir refused-pages missing.DJVU missing-pages; do [ ! -e "$left" ] || fail "a refused call made $left"; done
    ;;
  shared_dictionaries)
    bash "$source_dir/tests/make-sample-document.sh" sample.djvu 6
    for ((page = 1; page <= 6; page++)); do ddjvu -format=pbm -page="$page" sample.djvu "page-$page.pbm"; done
    minidjvu -p 2 page-{1..6}.pbm indirect.djvu > /dev/null
    djvmcvt -b indirect.djvu shared.djvu
    [ "$(djvused -e ls shared.djvu | grep -c '^ *I ')" -eq 3 ] || fail "minidjvu made no shared dictionaries"
    expect 0 "shared.djvu: saved 6 pages" "$program" shared.djvu
    check_split sample.djvu shared-pages/output
    only_pages_and_script shared-pages 6
    ;;
  indirect_by_minidjvu)
    bash "$source_dir/tests/make-sample-document.sh" sample.djvu 6
    for ((page = 1; page <= 6; page++)); do ddjvu -format=pbm -page="$page" sample.djvu "page-$page.pbm"; done
    # minidjvu writes the files where it runs, the index where it is told.
    mkdir beside bin
    (cd beside && minidjvu -i -p 2 ../page-{1..6}.pbm index.djvu > /dev/null)
    [ "$(djvused -e ls beside/index.djvu | grep -c '^ *I ')" -eq 3 ] || fail "minidjvu made no shared dictionaries"
    for file in beside/page-*.djvu beside/page-*.iff; do
      [ "$(head -c 4 "$file")" = FORM ] || fail "minidjvu wrote $file beginning otherwise than with FORM"
    done
    expect 0 "index.djvu: saved 6 pages" env PATH="$PWD/bin" "$program" beside/index.djvu
    same_as_djvused_saves beside/index.djvu beside/index-pages/output
    only_pages_and_script beside/index-pages 6
    { printf ABCD && cat beside/page-3.djvu; } > not-iff.djvu && mv not-iff.djvu beside/page-3.djvu
    expect 2 "index.djvu needs djvused, which was not found" env PATH="$PWD/bin" "$program" beside/index.djvu fresh
    expect 1 "page 3 of 6, fresh/output/0003.djvu, is missing" "$program" beside/index.djvu fresh
    grep -qF "djvused splits it: its directory does not add up with its file page-3.djvu" said.txt ||
      fail "the run does not say why djvused splits it: $(cat said.txt)"
    grep -qF "nothing was kept" said.txt || fail "the failure does not say what was kept: $(cat said.txt)"
    [ ! -e fresh ] || fail "the failed run left fresh: $(ls -A fresh | tr '\n' ' ')"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "$case_name: passed"
