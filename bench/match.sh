#!/usr/bin/env bash
# Whole-process figures of `tafel match --tsv` on a synthetic library of
# 20,000 tafels of 500 lines (about 450 MB), against one 500-line tafel,
# beside `cat` of the same files in the same run: median wall time of five
# runs of each, taken in turn, and peak resident memory of the match.
# Usage: bench/match.sh BUILD_DIR [COUNT]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-20000}
tafel=$build/src/app/tafel
maker=$build/bench/make_tafel_library
[ -x "$tafel" ] && [ -x "$maker" ] || { echo "build tafel and make_tafel_library first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$maker" "$work" "$count" 500 1994
cd "$work"
find LIB -type f -name '*.TT' -print0 | sort -z > files.list
bytes=$(xargs -0 cat < files.list | wc -c)

run_cat() { xargs -0 cat < files.list | wc -c > cat.out; }
run_match() { "$tafel" match MINE.TT LIB --tsv > match.tsv; }
ms_of() {  # the wall time of one run of a function, in microseconds
  local start end
  start=$(date +%s%N)
  "$1"
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

run_cat
run_match  # both read the files once from a warm cache
cat_times=() match_times=()
for _ in 1 2 3 4 5; do
  cat_times+=("$(ms_of run_cat)")
  match_times+=("$(ms_of run_match)")
done
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
cat_us=$(median "${cat_times[@]}")
match_us=$(median "${match_times[@]}")
peak=$(/usr/bin/time -f %M "$tafel" match MINE.TT LIB --tsv 2>&1 > match.tsv | tail -n 1)

printf 'library: %d tafels, %.1f MB, %d matches\n' "$count" "$(echo "$bytes / 1048576" | bc -l)" \
  "$(wc -l < match.tsv)"
printf '%-22s median %8.1f ms\n' "cat" "$(echo "$cat_us / 1000" | bc -l)"
printf '%-22s median %8.1f ms   (%.2f x cat)   peak %6.1f MB\n' "tafel match --tsv" \
  "$(echo "$match_us / 1000" | bc -l)" "$(echo "$match_us / $cat_us" | bc -l)" \
  "$(echo "$peak / 1024" | bc -l)"
