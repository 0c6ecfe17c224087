#!/usr/bin/env bash
# Whole-process figures of `tafel generate` on a synthetic DataSet of 65,535
# individuals: median wall time of 21 runs and peak resident memory.
# Usage: bench/generate.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
tafel=$build/src/app/tafel
maker=$build/tests/support/make_paf_dataset
[ -x "$tafel" ] && [ -x "$maker" ] || { echo "build tafel and make_paf_dataset first"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/data" "$work/run"
"$maker" 7 65535 "$work/data" >"$work/stdout"
cd "$work/run"

figures() {  # label, then the tafel arguments
  local label=$1
  shift
  local times=()
  for _ in $(seq 21); do
    local start end
    start=$(date +%s%N)
    "$tafel" "$@" -o out.tt
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 11p)
  local peak
  peak=$(/usr/bin/time -f %M "$tafel" "$@" -o out.tt 2>&1 >"$work/stdout" | tail -n 1)
  printf '%-28s median %6.1f ms   peak %6.1f MB   %s lines\n' "$label" \
    "$(echo "$median / 1000" | bc -l)" "$(echo "$peak / 1024" | bc -l)" \
    "$(head -n 1 out.tt | cut -d' ' -f2)"
}

figures "generate complete" generate complete --dataset "$work/data"
# The individuals the benchmark bench_generate finds reaching the most people
# in this database (seed 7): 22,154 ancestors and 36,971 descendants.
figures "generate ancestors 65371" generate ancestors 65371 --dataset "$work/data"
figures "generate descendants 24" generate descendants 24 --dataset "$work/data"
