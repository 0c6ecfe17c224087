#!/usr/bin/env bash
# Starts kinfold in a fresh working directory whose settings name the bundled
# sample DataSet as the default, so the program can be tried at once.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
sample="$top/samples/FAMILY/"
demo="$top/$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
count=0
if [ -f "$sample/INDIV2.DAT" ]; then
  count=$(( $(stat -c %s "$sample/INDIV2.DAT") / 92 - 1 ))
fi
printf '[DataLocations]\r\nDataFileLocation=%s*,%d\r\n' "$sample" "$count" > "$demo/KINFOLD.INI"
cd "$demo"
exec "$top/$build/src/app/kinfold" "$@"
