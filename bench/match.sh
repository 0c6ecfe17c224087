#!/usr/bin/env bash
# Whole-process figures of `tafel match --tsv` on synthetic libraries of
# 20,000 tafels of 500 lines (about 400-450 MB), against one 500-line tafel,
# beside `cat` of the same files in the same run: median wall time of five
# runs of each, taken in turn, and peak resident memory of the match. Two
# shapes: "spread" (codes over all 26,000: tens of thousands of matches) and
# "dense" (half of every tafel's lines take a code of mine: millions).
# Usage: bench/match.sh BUILD_DIR [COUNT] [SHAPE...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-20000}
shift $(($# > 2 ? 2 : $#))
shapes=(spread dense)
[ $# -gt 0 ] && shapes=("$@")
tafel=$build/src/app/tafel
maker=$build/bench/make_tafel_library
[ -x "$tafel" ] && [ -x "$maker" ] || { echo "build tafel and make_tafel_library first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
ms_of() {  # the wall time of one run of a function, in microseconds
  local start end
  start=$(date +%s%N)
  "$1"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
run_cat() { xargs -0 cat < files.list | wc -c > cat.out; }
run_match() { "$tafel" match MINE.TT LIB --tsv > match.tsv; }

for shape in "${shapes[@]}"; do
  rm -rf "${work:?}"/*
  "$maker" "$work" "$count" 500 1994 "$shape"
  cd "$work"
  find LIB -type f -name '*.TT' -print0 | sort -z > files.list
  bytes=$(xargs -0 cat < files.list | wc -c)
  run_cat
  run_match  # both read the files once from a warm cache
  cat_times=() match_times=()
  for _ in 1 2 3 4 5; do
    cat_times+=("$(ms_of run_cat)")
    match_times+=("$(ms_of run_match)")
  done
  cat_us=$(median "${cat_times[@]}")
  match_us=$(median "${match_times[@]}")
  peak=$(/usr/bin/time -f %M "$tafel" match MINE.TT LIB --tsv 2>&1 > match.tsv | tail -n 1)

  printf '%s library: %d tafels, %.1f MB, %d matches, %.1f MB of output\n' "$shape" "$count" \
    "$(echo "$bytes / 1048576" | bc -l)" "$(wc -l < match.tsv)" \
    "$(echo "$(wc -c < match.tsv) / 1048576" | bc -l)"
  printf '%-22s median %8.1f ms\n' "cat" "$(echo "$cat_us / 1000" | bc -l)"
  printf '%-22s median %8.1f ms   (%.2f x cat)   peak %6.1f MB\n' "tafel match --tsv" \
    "$(echo "$match_us / 1000" | bc -l)" "$(echo "$match_us / $cat_us" | bc -l)" \
    "$(echo "$peak / 1024" | bc -l)"
  cd /
done
