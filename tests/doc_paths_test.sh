#!/usr/bin/env bash
# Every path of the project that README.md, HACKING.md and docs/ name must
# exist: a file moved or renamed without its docs shows up here. A path
# counts where it is a link target, or where it is written as code and
# either begins with one of the project's own top-level folders or files, or
# names a source file in a folder (one not under build/). HACKING.md's map
# also names every file of src/ and every entry of tests/ and its folders.
# Usage: doc_paths_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
. "$source_dir/tests/shell_test_lib.sh"
cd "$source_dir"

top_level=$(ls -A | grep -v -x -e .git -e build | sed 's/\./\\./g' | paste -sd'|')
missing=0
checked=0
for doc in README.md HACKING.md docs/*.md; do
  base=$(dirname "$doc")
  while IFS= read -r path; do
    [ -n "$path" ] || continue
    checked=$((checked + 1))
    # Links are relative to the document; code paths to the top.
    if [ ! -e "$path" ] && [ ! -e "$base/$path" ]; then
      echo "$doc names $path, which does not exist" >&2
      missing=$((missing + 1))
    fi
  done < <(
    {
      grep -o '\](\([^)#]*\)' "$doc" | sed 's/^](//' | grep -v '://'
      grep -o '`[^` ]*`' "$doc" | tr -d '`' | sed 's/:.*//' |
        grep -E "^($top_level)(/|$)|^[^/~]+/.*\.(sh|cmd|cc|h|cmake|md|in|json|1)$" | grep -v '^build/'
    } | sed 's/[.,]$//' | grep -v '[*$]' | sort -u
  )
done
[ "$missing" -eq 0 ] || fail "$missing paths named in the docs do not exist"

# HACKING.md's map: each file of src/ by its name or its pair (NAME.*),
# each folder of tests/, and each file of tests/ but a folder's own
# NAME_test.cc by its path or a pattern that matches it.
mapped=$(grep -o '`[^` ]*`' HACKING.md | tr -d '`' | sort -u)
unmapped=0
for path in src/*/* tests/* tests/*/*; do
  case $path in
    tests/fixtures/* | tests/packages/* | tests/*/*_test.cc | tests/*/*_test-win32.cc) continue ;;
  esac
  name=${path##*/}
  found=0
  while IFS= read -r token; do
    case $path in
      src/*) [ "$token" = "$name" ] || [ "$token" = "${name%.*}.*" ] && found=1 ;;
      *) if [ -d "$path" ]; then [ "$token" = "$path/" ] && found=1; else [[ $path == $token ]] && found=1; fi ;;
    esac
    [ "$found" -eq 0 ] || break
  done <<< "$mapped"
  if [ "$found" -eq 0 ]; then
    echo "HACKING.md's map does not name $path" >&2
    unmapped=$((unmapped + 1))
  fi
done
[ "$unmapped" -eq 0 ] || fail "$unmapped files of src/ and tests/ are missing from HACKING.md's map"
[ "$checked" -gt 20 ] || fail "only $checked paths found in the docs: is the pattern still right?"
echo "$checked paths named in the docs, all there"
