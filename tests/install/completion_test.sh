#!/usr/bin/env bash
# What the bash completion of tafel and kinfold offers, on a small folder of
# tafels, a GEDCOM file, a data set folder and a text file.
set -uo pipefail
completions=$(cd "$1" && pwd)
library=/usr/share/bash-completion/bash_completion
if [ ! -f "$library" ]; then
  echo "skipped: bash-completion is not installed ($library)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/FAMILY" "$work/other"
touch "$work/MINE.TT" "$work/theirs.tt" "$work/family.ged" "$work/notes.txt" "$work/years.svg" "$work/TREE.GED"

# Completes the command line (its last word is the one being completed) and
# prints the offers, sorted, on one line.
complete_line() {
  (cd "$work" && bash --norc --noprofile -c '
    source "$1"
    source "$2/tafel"
    source "$2/kinfold"
    COMP_LINE=$3
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<< "$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "_${COMP_WORDS[0]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " " | sed "s/ $//"
  ' _ "$library" "$completions" "$1")
}

failures=0
while IFS='|' read -r line want; do
  [ -z "$line" ] && continue
  got=$(complete_line "$line")
  if [ "$got" != "$want" ]; then
    echo "FAIL: '$line' offers '$got', wanted '$want'"
    failures=$((failures + 1))
  fi
done <<'CASES'
tafel |--help --version check datasets generate match messages normalize person share soundex timeline withdraw write
tafel gen|generate
tafel generate |ancestors complete descendants
tafel generate --dataset FAMILY |ancestors complete descendants
tafel generate ancestors 1200 --|--dataset --into --not-added
tafel generate ancestors |
tafel generate complete --dataset |FAMILY TREE.GED family.ged other
tafel generate complete --into |FAMILY MINE.TT other theirs.tt
tafel generate complete -o the|theirs.tt
tafel generate complete --not-added n|notes.txt
tafel normalize |FAMILY MINE.TT other theirs.tt
tafel normalize MINE.TT -|-o
tafel person 1200 --|--dataset
tafel person 1200 --dataset T|TREE.GED
tafel datasets --root |FAMILY other
tafel datasets |--root
tafel soundex |
tafel check |FAMILY MINE.TT other theirs.tt
tafel check MINE.TT --|--tsv
tafel timeline MINE.TT -o |FAMILY other years.svg
tafel timeline MINE.TT -|-o
tafel match MINE.TT |FAMILY MINE.TT other theirs.tt
tafel match MINE.TT other -|--server --slack --tsv
tafel share MINE.TT --|--hidden --server --show-secret --visible
tafel share the|theirs.tt
tafel write MINE.TT |
tafel match MINE.TT other --slack |
kinfold |FAMILY MINE.TT other theirs.tt
kinfold --|--help --version
kinfold MINE.TT |
CASES
[ "$failures" -eq 0 ] || exit 1
echo "completion: ok"
