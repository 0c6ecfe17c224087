#!/usr/bin/env bash
# Whole-process figures of `tafel generate complete` on GEDCOM files whose
# texts are chosen to collide under fixed hashes (see make_crafted_gedcom):
# 60,000 and 240,000 individuals whose xrefs, surnames or birth places all
# fall on one run of a table's slots, beside a plain file of the same
# records. With keyed hashes every shape costs what the plain one does; a
# fixed hash makes the crafted ones grow with the square of their size.
# Times are medians of 5 runs; a run is stopped after 60 s.
# Usage: bench/gedcom_hashes.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tafel=$build/src/app/tafel
maker=$build/bench/make_crafted_gedcom
for bin in "$tafel" "$maker"; do
  [ -x "$bin" ] || { echo "build $(basename "$bin") first"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

median_ms() {  # the command; prints the median wall time of 5 runs in ms
  local times=()
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    timeout 60 "$@" >"$work/stdout" || { echo "stopped"; return; }
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  echo "$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p) / 1000" | bc -l
}

for count in 60000 240000; do
  for shape in plain xrefs surnames places; do
    "$maker" "$shape" "$count" "$work/$shape.ged"
    ms=$(median_ms "$tafel" generate complete --dataset "$work/$shape.ged" -o out.tt)
    if [ "$ms" = stopped ]; then
      printf '%-34s stopped after 60 s\n' "$count individuals, $shape"
    else
      printf '%-34s median %8.1f ms\n' "$count individuals, $shape" "$ms"
    fi
    rm -f "$work/$shape.ged"
  done
done
