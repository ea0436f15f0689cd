#!/usr/bin/env bash
# djvu-split-document on Linux against what others may have made, changed or
# hold in the folder it splits into, and against runs killed at their last
# steps, one case a call. Needs root (other users, chattr), strace, setpriv
# and python3.
# Usage: ownership_test.sh CASE PROGRAM SOURCE_DIR SCRATCH_DIR, where CASE is one of
#   killed_writing_its_script
#                         a run killed as it writes its script (strace), and
#                         an older run's leftover of whole pages with
#                         script.txt empty or cut in a line:
#                         the same command takes each over (status 0,
#                         "removed what an interrupted run left"), each page
#                         byte for byte djvused's, the script the tool's, no
#                         marker
#   killed_renaming_titled_pages
#                         --names=title killed as it renames page 2: the same
#                         command ends 0, "already split", every page under
#                         its title, byte for byte djvused's, no marker
#   private_marker_that_others_lock
#                         the marker is of mode 600 while a run holds it; a
#                         killed run's marker (made 644) that another user
#                         holds a read lock on is refused with status 2 and
#                         words naming the lock ("cannot lock"), never
#                         "another run"; once let go, taken over
#   private_output_while_it_works
#                         output is of mode 700 while djvused saves into it
#                         (strace stops djvused), under umask 022 in a new
#                         DIR and under umask 002 in a setgid DIR of mode
#                         2775; once the run ends, 755 and 2775
#   link_planted_by_another_user
#                         DIR given as a link that another user made in a
#                         sticky folder that everybody may write in, as
#                         /tmp is: refused (status 2), nothing written where
#                         it leads, as the kernel's protected_symlinks rule
#                         would have it even where it is off; the user's own
#                         link there is followed
#   folder_others_may_write_in
#                         an empty DIR of the user's that others may write in
#                         (777, or 775 of another's group) refused (status
#                         2, "others may", naming it), nothing made; 1777
#                         and 775 of the user's group split
#   document_name_that_no_run_made
#                         a leftover holding document.djvu (in DIR or in
#                         output) that is a copy of the document, not the
#                         file itself: refused (status 2), nothing changed;
#                         a hard link of the document there is removed as a
#                         run's, and the leftover taken over
#   marker_linked_to_another_file
#                         a leftover whose marker is a hard link of the
#                         user's file: refused (status 2), the file and the
#                         leftover byte for byte as they were
#   immutable_leftover_named
#                         an immutable page in a leftover: the take-over
#                         names the page and the system's reason ("cannot
#                         remove DIR/output/0001.djvu: Operation not
#                         permitted"); an immutable marker: "cannot open"
#                         it, not "cannot lock", and nothing removed
#   killed_before_its_marker_goes
#                         a run killed as it removes its marker, its split
#                         whole: the same command ends 0, "already split",
#                         no marker; with one page cut short meanwhile,
#                         refused (status 2, "differs" or "cut short") and
#                         nothing changed, the marker included
#   parent_swapped_for_a_link
#                         a failed run's clean-up held (strace, SIGSTOP) once
#                         it has removed the DIR it made with its parents,
#                         while the parent's parent is swapped for a link to
#                         a folder of the user's that holds one of the same
#                         name: that folder stays
set -euo pipefail

export LC_ALL=C.UTF-8
unset LANGUAGE
case_name=$1
program=$(realpath "$2")
source_dir=$(realpath "$3")
scratch=$4
. "$source_dir/tests/shell_test_lib.sh"

[ "$(id -u)" -eq 0 ] || fail "this test makes files of other users and immutable files; run it as root"
for tool in strace setpriv chattr python3; do
  command -v "$tool" > /dev/null || fail "$tool not found"
done

marker=.djvu-split-document-run

# A command after these words runs as nobody, with nobody's group alone.
as_another_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)

# djvused_pages DOCUMENT FOLDER: FOLDER holds 0001.djvu, 0002.djvu, ...: each
# page of DOCUMENT as djvused's own save-page-with saves it.
djvused_pages() {
  local pages page
  pages=$(djvused -e n "$1")
  mkdir -p "$2"
  for ((page = 1; page <= pages; page++)); do
    djvused "$1" -e "select $page; save-page-with $2/$(printf '%04d' "$page").djvu"
  done
}

# a_leftover DIR PAGE...: what a killed run leaves in DIR: its marker, no
# longer held, and in output the pages named, as djvused saves them (from
# by-djvused/).
a_leftover() {
  local dir=$1 page
  shift
  mkdir -p "$dir/output"
  printf 'djvu-split-document run\nhost elsewhere\nprocess 1\n' > "$dir/$marker"
  for page in "$@"; do cp "by-djvused/$page" "$dir/output/$page"; done
}

# tree_of DIR...: every name under DIR with its kind, mode and links, and
# every file's bytes, for telling that nothing changed.
tree_of() {
  find "$@" -printf '%p %y %m %n %s\n' | sort
  find "$@" -type f -exec sha256sum {} + | sort
}

# refused COMMAND...: the command ends with status 2; what it said is in
# said.txt.
refused() {
  local status=0
  "$@" > said.txt 2>&1 || status=$?
  [ "$status" -eq 2 ] || fail "'$*' should be refused with status 2; it ended with $status and said: $(cat said.txt)"
}

# hold_run PAGE COMMAND...: COMMAND, a split, in the background under
# strace, stopped (SIGSTOP) as it or its djvused opens PAGE to write it:
# the run works, and waits, however fast the machine. The program opens a
# page by its name in output, djvused by its full path. $tracer, $pid and
# $stopped as wait_for_stop sets them.
hold_run() {
  local page=$1
  shift
  rm -f held.trace
  traced -f -qq -o held.trace -P "$page" -e trace=openat -e inject=openat:signal=SIGSTOP "$@" > said.txt 2>&1 &
  tracer=$!
  wait_for_stop held.trace "$tracer"
}

# end_held_run: the held run, its djvused and strace killed.
end_held_run() {
  local process
  for process in $(descendants_of "$tracer" | cut -d' ' -f1); do kill -s KILL "$process" 2> /dev/null || true; done
  wait "$tracer" 2> /dev/null || true
  tracer=""
}

# Whatever a case ends with, nothing it started runs on, and nothing it made
# stays immutable.
tracer=""
locker=""
end_of_case() {
  [ -z "$tracer" ] || end_held_run
  [ -z "$locker" ] || kill -s KILL "$locker" 2> /dev/null || true
  [ ! -d "$scratch" ] || chattr -R -i "$scratch" 2> /dev/null || true
}
trap end_of_case EXIT

# A run ended outright may have left immutable files in the scratch folder.
[ ! -d "$scratch" ] || chattr -R -i "$scratch" 2> /dev/null || true
fresh_scratch "$scratch"
scratch=$(realpath "$scratch")
cd "$scratch"
bash "$source_dir/tests/make-sample-document.sh" document.djvu 3
djvused_pages document.djvu by-djvused

case $case_name in
  killed_writing_its_script)
    # The script's write, whatever the file it writes in: the Nth write of
    # the process that writes the script's first line, as a traced run shows.
    traced -f -qq -o writes.trace -e trace=write -s 12 "$program" document.djvu > said.txt 2>&1 ||
      fail "the traced run failed: $(cat said.txt)"
    number=$(awk '/ write\(/ { count[$1]++ } /"select 1\\r\\nsa/ { print count[$1]; exit }' writes.trace)
    [ -n "$number" ] || fail "the traced run wrote no script: $(cat writes.trace)"
    rm -r document-pages
    status=0
    traced -f -qq -o /dev/null -e trace=write -e "inject=write:signal=KILL:when=$number" \
      "$program" document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -eq 137 ] && [ -e "document-pages/$marker" ] && ! cmp -s document-pages/script.txt <(the_tools_script 3) ||
      fail "the run was not killed as it wrote its script: $status, $(ls -A document-pages | tr '\n' ' ')"
    expect 0 "removed what an interrupted run left in document-pages" "$program" document.djvu
    same_as_djvused_saves document.djvu document-pages/output
    only_pages_and_script document-pages 3
    # An older run's leftover, as a version that wrote its script in place
    # left it: every page whole, its script empty or cut in a line.
    the_tools_script 3 > whole-script.txt
    for bytes in 0 20 50; do
      rm -r document-pages
      a_leftover document-pages 0001.djvu 0002.djvu 0003.djvu
      head -c "$bytes" whole-script.txt > document-pages/script.txt
      expect 0 "removed what an interrupted run left in document-pages" "$program" document.djvu
      same_as_djvused_saves document.djvu document-pages/output
      only_pages_and_script document-pages 3
    done
    ;;
  killed_renaming_titled_pages)
    printf '%s\n' 'select 1; set-page-title "One"' 'select 2; set-page-title "Two"' \
      'select 3; set-page-title "Three"' save | djvused document.djvu -f /dev/stdin
    status=0
    traced -qq -o /dev/null -P 0002.djvu -e trace=/^rename -e inject=/^rename:signal=KILL \
      "$program" --names=title document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -eq 137 ] && [ -e "document-pages/$marker" ] ||
      fail "the run was not killed as it renamed page 2: $status, $(ls -A document-pages | tr '\n' ' ')"
    expect 0 "already split" "$program" --names=title document.djvu
    [ "$(ls document-pages/output | tr '\n' ' ')" = "One.djvu Three.djvu Two.djvu " ] ||
      fail "the pages are not named after their titles: $(ls document-pages/output | tr '\n' ' ')"
    for page in 1:One 2:Two 3:Three; do
      cmp "document-pages/output/${page#*:}.djvu" "by-djvused/000${page%%:*}.djvu" ||
        fail "page ${page%%:*} differs from djvused's own"
    done
    [ "$(ls -A document-pages | tr '\n' ' ')" = "output script.txt " ] ||
      fail "document-pages holds: $(ls -A document-pages | tr '\n' ' ')"
    cmp -s document-pages/script.txt <(the_tools_script 3) || fail "script.txt is not the tool's script"
    ;;
  private_marker_that_others_lock)
    hold_run "$scratch/document-pages/output/0002.djvu" "$program" --djvused document.djvu
    [ "$(stat -c %a "document-pages/$marker")" = 600 ] ||
      fail "the held marker is of mode $(stat -c %a "document-pages/$marker"), not 600"
    end_held_run
    [ -e "document-pages/$marker" ] || fail "the killed run left no marker"
    # Another user reads the leftover's marker, made readable by hand (and
    # DIR with it, which a run may keep to the user while it works), under a
    # read lock of its own (fcntl, as lockf takes it).
    chmod 755 document-pages
    chmod 644 "document-pages/$marker"
    python=""
    for candidate in $(type -ap python3); do
      "${as_another_user[@]}" "$candidate" -c pass 2> /dev/null && python=$candidate && break
    done
    [ -n "$python" ] || fail "no python3 that nobody may run"
    "${as_another_user[@]}" "$python" -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY)
fcntl.lockf(fd, fcntl.LOCK_SH | fcntl.LOCK_NB)
print("locked", flush=True)
time.sleep(120)' "$scratch/document-pages/$marker" > locked.txt 2>&1 &
    locker=$!
    for ((tick = 0; tick < 200; tick++)); do
      [ -s locked.txt ] && break
      sleep 0.05
    done
    [ "$(cat locked.txt)" = locked ] || fail "nobody could not lock the marker: $(cat locked.txt)"
    refused "$program" document.djvu
    grep -qF "cannot lock" said.txt && ! grep -qF "another run" said.txt ||
      fail "another user's read lock is not told as one: $(cat said.txt)"
    kill -s KILL "$locker"
    wait "$locker" 2> /dev/null || true
    locker=""
    expect 0 "removed what an interrupted run left in document-pages" "$program" document.djvu
    only_pages_and_script document-pages 3
    ;;
  private_output_while_it_works)
    mkdir -m 2775 shared-pages
    # umask, DIR, who writes the pages, the mode of output once the run has
    # ended
    while read -r mask dir engine mode_after; do
      rm -rf document-pages shared-pages/*
      umask "$mask"
      if [ "$engine" = djvused ]; then
        hold_run "$scratch/$dir/output/0002.djvu" "$program" --djvused document.djvu "$dir"
      else
        hold_run 0002.djvu "$program" document.djvu "$dir"
      fi
      mode=$(stat -c %a "$dir/output")
      (((8#$mode & 8#777) == 8#700)) || fail "umask $mask, $dir, $engine: output is of mode $mode while the run works"
      kill -s CONT "$stopped"
      status=0
      wait "$tracer" || status=$?
      tracer=""
      umask 022
      [ "$status" -eq 0 ] || fail "umask $mask, $dir, $engine: the run ended with $status: $(cat said.txt)"
      [ "$(stat -c %a "$dir/output")" = "$mode_after" ] ||
        fail "umask $mask, $dir, $engine: output is of mode $(stat -c %a "$dir/output") once the run ended, not $mode_after"
      same_as_djvused_saves document.djvu "$dir/output"
      only_pages_and_script "$dir" 3
    done << 'EOF'
022 document-pages djvused 755
022 document-pages itself 755
002 shared-pages djvused 2775
002 shared-pages itself 2775
EOF
    ;;
  link_planted_by_another_user)
    mkdir -m 1777 shared
    mkdir roots-folder users-folder
    "${as_another_user[@]}" ln -s "$scratch/roots-folder" shared/pages
    refused "$program" document.djvu shared/pages
    grep -qF "shared/pages" said.txt || fail "the refusal does not name the link: $(cat said.txt)"
    [ -z "$(ls -A roots-folder)" ] || fail "the refused run wrote in roots-folder: $(ls -A roots-folder | tr '\n' ' ')"
    [ "$(ls -A shared)" = pages ] || fail "the refused run made in shared: $(ls -A shared | tr '\n' ' ')"
    # The user's own link there leads where it says.
    ln -s "$scratch/users-folder" shared/mine
    expect 0 "saved 3 pages" "$program" document.djvu shared/mine
    same_as_djvused_saves document.djvu users-folder/output
    only_pages_and_script users-folder 3
    ;;
  folder_others_may_write_in)
    # mode, group, status (2 where others may write in it)
    while read -r mode group status; do
      dir=pages-$mode-$group
      mkdir "$dir"
      chgrp "$group" "$dir"
      chmod "$mode" "$dir"
      if [ "$status" -eq 2 ]; then
        refused "$program" document.djvu "$dir"
        grep -qF "others may" said.txt && grep -qF "$dir" said.txt ||
          fail "$dir: the refusal does not say why: $(cat said.txt)"
        [ -z "$(ls -A "$dir")" ] || fail "$dir: the refused run left $(ls -A "$dir" | tr '\n' ' ')"
      else
        expect 0 "saved 3 pages" "$program" document.djvu "$dir"
        same_as_djvused_saves document.djvu "$dir/output"
      fi
    done << EOF
0777 $(id -gn) 2
0775 $(id -gn nobody) 2
1777 $(id -gn) 0
0775 $(id -gn) 0
EOF
    ;;
  document_name_that_no_run_made)
    # where the name is, what it is, status
    while read -r place kind status; do
      rm -rf document-pages
      a_leftover document-pages 0001.djvu
      name=document-pages/$place/document.djvu
      if [ "$kind" = copy ]; then cp document.djvu "$name"; else ln document.djvu "$name"; fi
      cp document.djvu document.before
      if [ "$status" -eq 2 ]; then
        before=$(tree_of document-pages)
        refused "$program" document.djvu
        [ "$(tree_of document-pages)" = "$before" ] ||
          fail "$name, a $kind: the refused take-over changed the leftover: $(ls -AR document-pages | tr '\n' ' ')"
        cmp -s "$name" document.before || fail "$name, a $kind: changed"
      else
        expect 0 "removed what an interrupted run left in document-pages" "$program" document.djvu
        same_as_djvused_saves document.djvu document-pages/output
        only_pages_and_script document-pages 3
      fi
      cmp -s document.djvu document.before || fail "$name, a $kind: the document changed"
    done << 'EOF'
. copy 2
output copy 2
. link 0
output link 0
EOF
    ;;
  marker_linked_to_another_file)
    printf "the user's notes\n" > notes.txt
    a_leftover document-pages 0001.djvu 0002.djvu
    rm "document-pages/$marker"
    ln notes.txt "document-pages/$marker"
    before=$(tree_of notes.txt document-pages)
    refused "$program" document.djvu
    [ "$(cat notes.txt)" = "the user's notes" ] || fail "the take-over wrote in notes.txt: $(cat notes.txt)"
    [ "$(tree_of notes.txt document-pages)" = "$before" ] ||
      fail "the refused take-over changed the leftover: $(ls -AR document-pages | tr '\n' ' ')"
    ;;
  immutable_leftover_named)
    a_leftover document-pages 0001.djvu 0002.djvu
    chattr +i document-pages/output/0001.djvu || fail "chattr +i: this file system keeps no immutable files"
    status=0
    "$program" document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "a leftover with an immutable page was taken over: $(cat said.txt)"
    grep -qF "cannot remove document-pages/output/0001.djvu: Operation not permitted" said.txt &&
      ! grep -qF "Directory not empty" said.txt ||
      fail "the take-over does not name the page it cannot remove, and why: $(cat said.txt)"
    chattr -i document-pages/output/0001.djvu
    expect 0 "removed what an interrupted run left in document-pages" "$program" document.djvu
    only_pages_and_script document-pages 3
    # An immutable marker cannot be opened to be locked.
    rm -r document-pages
    a_leftover document-pages 0001.djvu 0002.djvu
    chattr +i "document-pages/$marker"
    before=$(tree_of document-pages)
    status=0
    "$program" document.djvu > said.txt 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "a leftover with an immutable marker was taken over: $(cat said.txt)"
    grep -qF "cannot open" said.txt && grep -qF "document-pages/$marker" said.txt &&
      grep -qF "Operation not permitted" said.txt && ! grep -qF "cannot lock" said.txt ||
      fail "the take-over does not say that it cannot open the marker: $(cat said.txt)"
    [ "$(tree_of document-pages)" = "$before" ] || fail "the refused take-over changed the leftover"
    chattr -i "document-pages/$marker"
    ;;
  killed_before_its_marker_goes)
    # As a power cut leaves it: the split whole, the marker in, no lock.
    for cut in no yes; do
      rm -rf document-pages
      status=0
      traced -qq -o /dev/null -P "$marker" -e trace=/^unlink -e inject=/^unlink:signal=KILL \
        "$program" document.djvu > said.txt 2>&1 || status=$?
      [ "$status" -eq 137 ] && [ -e "document-pages/$marker" ] && [ -e document-pages/script.txt ] ||
        fail "the run was not killed as it removed its marker: $status, $(ls -A document-pages | tr '\n' ' ')"
      if [ "$cut" = no ]; then
        expect 0 "already split" "$program" document.djvu
        same_as_djvused_saves document.djvu document-pages/output
        only_pages_and_script document-pages 3
      else
        truncate -s 40 document-pages/output/0002.djvu
        before=$(tree_of document-pages)
        refused "$program" document.djvu
        grep -qE "differs|cut short" said.txt || fail "the refusal does not say the page was cut: $(cat said.txt)"
        [ "$(tree_of document-pages)" = "$before" ] || fail "the refused run changed the split"
      fi
    done
    ;;
  parent_swapped_for_a_link)
    # A document cut short in its last page, which djvused fails on: the run
    # makes a/b/cut-pages with its parents, then removes them again. It is
    # held (SIGSTOP) once it has removed cut-pages, by its path or through
    # a held folder.
    head -c $(($(stat -c %s document.djvu) - 20)) document.djvu > cut.djvu
    mkdir -p users-folder/b
    echo "the user's notes" > users-folder/notes.txt
    rm -f held.trace
    traced -qq -o held.trace -P a/b/cut-pages -P b/cut-pages -P cut-pages -e 'trace=/^(rmdir|unlinkat)$' \
      -e 'inject=/^(rmdir|unlinkat)$:signal=SIGSTOP' "$program" cut.djvu a/b/cut-pages > said.txt 2>&1 &
    tracer=$!
    wait_for_stop held.trace "$tracer"
    [ -d a/b ] && [ ! -e a/b/cut-pages ] || fail "the run was held elsewhere than as it removed a/b/cut-pages"
    mv a a.held
    ln -s users-folder a
    kill -s CONT "$pid"
    status=0
    wait "$tracer" || status=$?
    tracer=""
    [ "$status" -eq 1 ] || fail "the run on a cut document ended with $status: $(cat said.txt)"
    [ -d users-folder/b ] && [ "$(cat users-folder/notes.txt)" = "the user's notes" ] ||
      fail "the clean-up removed the user's folder users-folder/b: $(ls -A users-folder | tr '\n' ' ')"
    ;;
  *) fail "no such case: $case_name" ;;
esac
echo "$case_name: passed"
