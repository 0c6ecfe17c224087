#!/usr/bin/env bash
# tafel check --tsv on a 1,000,000-line Tiny Tafel beside cat of the same
# file, each writing to a file of its own in the work folder (so neither
# pays for emptying the other's). The two run in turns, so that a busy
# machine slows both alike; the figures are the medians of RUNS
# turns (9 unless set). Two tafels: a sound one (nothing to print) and one
# whose every surname line has a wrong code (a finding printed per line).
# TAFEL names another tafel program to measure in the same way.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-9}
top=$(cd "$(dirname "$0")/.." && pwd)
tafel=${TAFEL:-"$top/$build/src/app/tafel"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tafel() {  # code, file
  awk -v code="$1" 'BEGIN {
    printf "N Ann Example\r\nZ 1000000 Kinfold Generator and Editor\r\n";
    for (i = 0; i < 1000000; i++)
      printf "%s 1820.1950 SURNAME%06d\\Kent/Sussex\r\n", code, i;
    printf "W 05 Mar 1994\r\n" }' > "$2"
}
make_tafel S655 "$work/SOUND.TT"
make_tafel S650 "$work/FAULTY.TT"

elapsed_ms() {  # output name, command...
  local out=$1 start end
  shift
  start=$(date +%s%N)
  "$@" > "$work/$out" || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000000 ))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for file in SOUND FAULTY; do
  cat_times=() check_times=()
  for (( run = 0; run < runs; run++ )); do
    cat_times+=("$(elapsed_ms cat.out cat "$work/$file.TT")")
    check_times+=("$(elapsed_ms check.out "$tafel" check --tsv "$work/$file.TT")")
  done
  cat_ms=$(printf '%s\n' "${cat_times[@]}" | median)
  check_ms=$(printf '%s\n' "${check_times[@]}" | median)
  findings=$("$tafel" check --tsv "$work/$file.TT" | wc -l || true)
  ratio=$(awk -v a="$check_ms" -v b="$cat_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  echo "tafel check --tsv, 1,000,000 lines ($(( $(stat -c %s "$work/$file.TT") / 1000000 )) MB," \
       "$findings findings): ${check_ms} ms; cat: ${cat_ms} ms; ratio ${ratio}"
done
