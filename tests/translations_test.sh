#!/usr/bin/env bash
# The message catalogs stay in step with the sources.
# Usage: translations_test.sh SOURCE_DIR SCRATCH_DIR
#   po/djvu-split-script.pot is what xgettext makes of src/ now: a message
#   marked in the code and missing there (or changed, or gone) fails, until
#   `cmake --build BUILD --target message_template` makes it again;
#   each language of po/LINGUAS translates every message of the template,
#   none left fuzzy, and msgfmt --check finds its format strings the same as
#   the English ones.
set -euo pipefail
source_dir=$1
scratch=$2
. "$source_dir/tests/shell_test_lib.sh"
# msgfmt's and msgcmp's words in English, which the checks below read.
export LC_ALL=C
unset LANGUAGE
fresh_scratch "$scratch"
cd "$scratch"

for tool in xgettext msgfmt msgcmp; do
  command -v "$tool" > /dev/null || fail "$tool is missing: install gettext"
done

cmake -DXGETTEXT="$(command -v xgettext)" -DSOURCE_DIR="$source_dir" -DTEMPLATE="$scratch/fresh.pot" \
  -DVERSION="$(sed -n 's/^"Project-Id-Version: djvu-split-script \(.*\)\\n"$/\1/p' "$source_dir/po/djvu-split-script.pot")" \
  -P "$source_dir/cmake/make_message_template.cmake"
diff -u "$source_dir/po/djvu-split-script.pot" "$scratch/fresh.pot" > template.diff ||
  fail "po/djvu-split-script.pot lags behind the sources; make it again with the message_template target:
$(cat template.diff)"

while read -r language; do
  case $language in '' | '#'*) continue ;; esac
  catalog=$source_dir/po/$language.po
  [ -f "$catalog" ] || fail "po/LINGUAS names $language, and there is no po/$language.po"
  msgcmp "$catalog" "$source_dir/po/djvu-split-script.pot" 2> missing.txt ||
    fail "po/$language.po does not translate every message of the template:
$(cat missing.txt)"
  msgfmt --check --statistics -o /dev/null "$catalog" 2> statistics.txt ||
    fail "msgfmt --check refuses po/$language.po: $(cat statistics.txt)"
  if grep -qE "fuzzy|untranslated" statistics.txt; then
    fail "po/$language.po: $(cat statistics.txt)"
  fi
done < "$source_dir/po/LINGUAS"
echo "the template and every catalog are in step with the sources"
