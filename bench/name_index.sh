#!/usr/bin/env bash
# The name index of the person selection: build time and one keystroke's
# answer for the synthetic GEDCOM file of 1,000,000 individuals, the
# 65,535-slot synthetic PAF database and its GEDCOM export, and 1,000,000
# individuals of a single surname (the worst shape for a search).
# Usage: bench/name_index.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
figures=$build/bench/name_index_figures
big_maker=$build/tests/support/make_synthetic_gedcom
paf_maker=$build/tests/support/make_paf_dataset
exporter=$build/tests/support/make_gedcom_export
for bin in "$figures" "$big_maker" "$paf_maker" "$exporter"; do
  [ -x "$bin" ] || { echo "build $(basename "$bin") first"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/paf"
"$big_maker" 1000000 "$work/big.ged" >/dev/null
"$paf_maker" 7 65535 "$work/paf" >/dev/null
"$exporter" "$work/paf" "$work/paf.ged"
"$figures" "$work/big.ged" "$work/paf/" "$work/paf.ged"
