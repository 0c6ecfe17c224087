#!/usr/bin/env bash
# Starts kinfold in a fresh working directory whose settings name the bundled
# sample DataSet as the default, on a copy of the sample tafel (or on the
# files given), so the program can be tried at once.
set -euo pipefail
build=${1:-build}
[ $# -eq 0 ] || shift
top=$(cd "$(dirname "$0")/.." && pwd)
case $build in /*) ;; *) build="$top/$build" ;; esac
sample="$top/samples/FAMILY/"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
count=0
if [ -f "$sample/INDIV2.DAT" ]; then
  count=$(( $(stat -c %s "$sample/INDIV2.DAT") / 92 - 1 ))
fi
printf '[DataLocations]\r\nDataFileLocation=%s*,%d\r\n' "$sample" "$count" > "$demo/KINFOLD.INI"
cp "$top/samples/MYTAFEL.TT" "$demo/"
cd "$demo"
if [ $# -eq 0 ]; then set -- MYTAFEL.TT; fi
exec "$build/src/app/kinfold" "$@"
