#!/usr/bin/env bash
# Splits a generated twelve-page document with the real djvused, through
# wrappers/split-document.sh, and checks that output/ then holds exactly
# 0001.djvu ... 0012.djvu, each a one-page document that renders (ddjvu)
# byte for byte like the same page of the source.
# Usage: end_to_end_test.sh TOOL SOURCE_DIR SCRATCH_DIR
set -euo pipefail

tool=$1
source_dir=$2
scratch=$3
pages=12
. "$(dirname "$0")/shell_test_lib.sh"

fresh_scratch "$scratch"
cd "$scratch"

bash "$source_dir/tests/make-sample-document.sh" document.djvu "$pages"
[ "$(djvused -e n document.djvu)" = "$pages" ] || fail "the sample document does not have $pages pages"

DJVU_SPLIT_SCRIPT=$tool bash "$source_dir/wrappers/split-document.sh" document.djvu split

check_split document.djvu split/output
echo "$pages pages split, each rendering as in the source"
