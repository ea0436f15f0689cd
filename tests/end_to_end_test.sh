#!/usr/bin/env bash
# Splits a generated twelve-page document with the real djvused, through
# examples/split-document.sh, and checks that output/ then holds exactly
# 0001.djvu ... 0012.djvu, each a one-page document that renders (ddjvu)
# byte for byte like the same page of the source.
# Usage: end_to_end_test.sh TOOL SOURCE_DIR SCRATCH_DIR
set -euo pipefail

tool=$1
examples=$2/examples
scratch=$3
pages=12
. "$(dirname "$0")/split_check.sh"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"

bash "$examples/make-sample-document.sh" document.djvu "$pages"
[ "$(djvused -e n document.djvu)" = "$pages" ] || fail "the sample document does not have $pages pages"

DJVU_SPLIT_SCRIPT=$tool bash "$examples/split-document.sh" document.djvu split

check_split document.djvu split/output
echo "$pages pages split, each rendering as in the source"
