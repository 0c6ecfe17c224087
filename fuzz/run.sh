#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds
# each, starting from its seed corpus, and says whether anything was found.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for bin in "$build"/fuzz/*_fuzz; do
  [ -x "$bin" ] || continue
  name=$(basename "$bin" _fuzz)
  work=$(mktemp -d)
  cp -r "$here/corpus/$name/." "$work/" 2>/dev/null || true
  echo "== $name: ${seconds}s"
  if "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
       -artifact_prefix="$build/fuzz/$name-" "$work" 2>"$build/fuzz/$name.log"; then
    tail -n 1 "$build/fuzz/$name.log"
    echo "   nothing found"
  else
    status=1
    echo "   FOUND a failure, see $build/fuzz/$name.log"
  fi
  rm -rf "$work"
done
exit $status
