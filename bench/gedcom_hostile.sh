#!/usr/bin/env bash
# Whole-process figures of `tafel generate complete` on GEDCOM files made
# to be hard to read:
#  - texts chosen to collide under fixed hashes (see make_crafted_gedcom):
#    60,000 and 240,000 individuals whose xrefs, surnames or birth places
#    all fall on one run of a table's slots, beside a plain file of the same
#    records. With keyed hashes every shape costs what the plain one does; a
#    fixed hash makes the crafted ones grow with the square of their size;
#  - one individual whose PLAC is 200 MB of commas and whose NAME holds
#    16 MB of accented letters: time and peak memory beside the file's size.
# Times are medians of 5 runs; a run is stopped after 60 s.
# Usage: bench/gedcom_hostile.sh BUILD_DIR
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

# A PLAC of commas and a long NAME.
{
  printf '0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME Ann /'
  head -c $((8 << 20)) /dev/zero | tr '\0' 'A' | sed 's/A/\xc3\x84/g'
  printf '/\n1 BIRT\n2 DATE 1850\n2 PLAC '
  head -c $((200 << 20)) /dev/zero | tr '\0' ','
  printf ' Leeds, York, England\n0 TRLR\n'
} >"$work/commas.ged"
size_mb=$(echo "$(stat -c %s "$work/commas.ged") / 1048576" | bc -l)
ms=$(median_ms "$tafel" generate complete --dataset "$work/commas.ged" -o out.tt)
kb=$(/usr/bin/time -f %M "$tafel" generate complete --dataset "$work/commas.ged" -o out.tt 2>&1 |
  tail -n 1)
printf '%-34s median %8.1f ms  peak %6.1f MB (file + %.1f MB)\n' "a PLAC of 200 MB of commas" \
  "$ms" "$(echo "$kb / 1024" | bc -l)" "$(echo "$kb / 1024 - $size_mb" | bc -l)"
