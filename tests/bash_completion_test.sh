#!/usr/bin/env bash
# djvu-split-document's bash completion, as bash with bash-completion runs
# it: the options, the documents (*.djvu, *.djv, whatever their case) and
# folders for names, nothing after -p, numbers after -j, the forms of
# names after --names, and folders alone after -o.
# Usage: bash_completion_test.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
. "$source_dir/tests/shell_test_lib.sh"

helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || fail "bash-completion is not installed (Debian: apt-get install bash-completion)"
fresh_scratch "$scratch"
cd "$scratch"
touch book.djvu atlas.DJV notes.txt 'a b.djvu'
mkdir folder

# completions LINE: what completing the last word of LINE offers, sorted,
# one a line.
completions() {
  # shellcheck disable=SC1090
  bash --norc --noprofile -c '
    compopt() { :; }  # takes effect only inside a real completion
    . "$1"
    . "$2"
    read -ra COMP_WORDS <<< "$3"
    [[ $3 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    _djvu_split_document djvu-split-document "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$helpers" "$source_dir/completions/djvu-split-document" "$1"
}

expect_completions() {
  local line=$1 expected=$2 actual
  actual=$(completions "$line")
  [ "$actual" = "$expected" ] || fail "'$line' completes to '$(echo $actual)', not '$(echo $expected)'"
}

expect_completions "djvu-split-document " "$(printf 'a b.djvu\natlas.DJV\nbook.djvu\nfolder')"
expect_completions "djvu-split-document b" "book.djvu"
expect_completions "djvu-split-document --d" "$(printf -- '--djvused\n--dry-run')"
expect_completions "djvu-split-document --dr" "--dry-run"
expect_completions "djvu-split-document --q" "--quiet"
expect_completions "djvu-split-document --p" "--pages="
expect_completions "djvu-split-document -p " ""
expect_completions "djvu-split-document --na" "--names="
expect_completions "djvu-split-document --names=t" "title"
expect_completions "djvu-split-document --names " "$(printf 'number\nnumber-title\ntitle')"
expect_completions "djvu-split-document --names=number" "$(printf 'number\nnumber-title')"
expect_completions "djvu-split-document --o" "--output="
expect_completions "djvu-split-document --v" "--version"
expect_completions "djvu-split-document -o " "folder"
expect_completions "djvu-split-document --output=" "folder"
expect_completions "djvu-split-document -q -o f" "folder"
expect_completions "djvu-split-document -j " "$(printf '1\n2\n3\n4\n6\n8')"
expect_completions "djvu-split-document -n book.djvu f" "folder"
echo "the options, documents and folders complete"
