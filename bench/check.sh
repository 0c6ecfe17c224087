#!/usr/bin/env bash
# tafel check --tsv on a 1,000,000-line Tiny Tafel beside cat of the same
# file, both writing to a file in the work folder; the median of 5 runs each.
# Two tafels: a sound one (nothing to print) and one whose every surname line
# has a wrong code (a finding printed per line).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
tafel="$top/$build/src/app/tafel"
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

median_ms() {  # command...
  local times=() start end
  for run in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" > "$work/out" || true
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

for file in SOUND FAULTY; do
  cat_ms=$(median_ms cat "$work/$file.TT")
  check_ms=$(median_ms "$tafel" check --tsv "$work/$file.TT")
  findings=$("$tafel" check --tsv "$work/$file.TT" | wc -l || true)
  ratio=$(awk -v a="$check_ms" -v b="$cat_ms" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
  echo "tafel check --tsv, 1,000,000 lines ($(( $(stat -c %s "$work/$file.TT") / 1000000 )) MB," \
       "$findings findings): ${check_ms} ms; cat: ${cat_ms} ms; ratio ${ratio}"
done
