#!/usr/bin/env bash
# Whole-process figures of `tafel generate` on GEDCOM files:
#  - a synthetic file of 1,000,000 individuals (made here): the complete run
#    beside `wc -l` of the same file, measured in one run, and peak memory
#    beside the file's size; the ancestors and the descendants of individuals
#    whose walks reach more than 100,000 individuals;
#  - the same families in the two other shapes of make_synthetic_gedcom:
#    realistic (surnames and four-level places Zipf-distributed over 50,000
#    and 500,000, births missing, christenings only, the date forms of real
#    files, deaths and sources) and uniform (50,000 surnames, every
#    individual born in a place of its own), each run as the first;
#  - the 65,535-slot synthetic PAF database of generate.sh and its GEDCOM
#    export, each run on both.
# Times are medians of 5 runs (21 for the smaller database).
# Usage: bench/gedcom.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tafel=$build/src/app/tafel
big_maker=$build/tests/support/make_synthetic_gedcom
paf_maker=$build/tests/support/make_paf_dataset
exporter=$build/tests/support/make_gedcom_export
for bin in "$tafel" "$big_maker" "$paf_maker" "$exporter"; do
  [ -x "$bin" ] || { echo "build $(basename "$bin") first"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run" "$work/paf"
cd "$work/run"

median_ms() {  # runs, then the command; prints the median wall time in ms
  local runs=$1
  shift
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >"$work/stdout"
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  echo "$median / 1000" | bc -l
}

peak_mb() {  # the command; prints its peak resident memory in MB
  local kb
  kb=$(/usr/bin/time -f %M "$@" 2>&1 >"$work/stdout" | tail -n 1)
  echo "$kb / 1024" | bc -l
}

for shape in few realistic uniform; do
  reach=$("$big_maker" 1000000 "$work/big.ged" "$shape")
  echo "synthetic file, $shape: $reach"
  last=$(echo "$reach" | sed -n 's/.*ancestors of \([0-9]*\) reach.*/\1/p')
  first=$(echo "$reach" | sed -n 's/.*descendants of \([0-9]*\) reach.*/\1/p')
  size_mb=$(echo "$(stat -c %s "$work/big.ged") / 1048576" | bc -l)
  wc -l "$work/big.ged" >"$work/stdout"  # both commands read it from the page cache
  wc_ms=$(median_ms 5 wc -l "$work/big.ged")
  printf '%-34s median %8.1f ms\n' "wc -l (${size_mb%.*} MB)" "$wc_ms"
  for run in "complete" "ancestors $last" "descendants $first"; do
    # shellcheck disable=SC2086
    ms=$(median_ms 5 "$tafel" generate $run --dataset "$work/big.ged" -o out.tt)
    # shellcheck disable=SC2086
    mb=$(peak_mb "$tafel" generate $run --dataset "$work/big.ged" -o out.tt)
    printf '%-34s median %8.1f ms  %5.1fx wc -l   peak %6.1f MB (file + %.1f MB)\n' \
      "generate $run" "$ms" "$(echo "$ms / $wc_ms" | bc -l)" "$mb" "$(echo "$mb - $size_mb" | bc -l)"
  done
  rm -f "$work/big.ged"
done

"$paf_maker" 7 65535 "$work/paf" >"$work/stdout"
"$exporter" "$work/paf" "$work/paf.ged"
# The individuals of generate.sh that reach the most people in this database.
for run in "complete" "ancestors 65371" "descendants 24"; do
  # shellcheck disable=SC2086
  paf=$(median_ms 21 "$tafel" generate $run --dataset "$work/paf" -o out.tt)
  # shellcheck disable=SC2086
  ged=$(median_ms 21 "$tafel" generate $run --dataset "$work/paf.ged" -o out2.tt)
  cmp -s out.tt out2.tt || echo "   the PAF and GEDCOM runs differ!"
  printf '%-34s PAF %7.1f ms   GEDCOM %7.1f ms   %4.2fx\n' "65,535 slots: generate $run" \
    "$paf" "$ged" "$(echo "$ged / $paf" | bc -l)"
done
