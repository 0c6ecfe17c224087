#!/usr/bin/env bash
# Complete generation of a synthetic DataSet of 65,535 individuals from the
# menu of kinfold in tmux (from the confirming key until the lines are on the
# screen), against `tafel generate complete` on the same data as a whole
# process; medians of 7 runs each. The same confirmation answered No, which
# runs nothing, gives what a key and a redraw cost through tmux; the run's
# own time is the difference.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
kinfold=$build/src/app/kinfold
tafel=$build/src/app/tafel
maker=$build/tests/support/make_paf_dataset
[ -x "$kinfold" ] && [ -x "$maker" ] || { echo "build kinfold and make_paf_dataset first"; exit 1; }

work=$(mktemp -d)
socket=""
# Each server's socket lies in the work folder: every one still there is
# ended, and removing the folder leaves nothing in the system's tmux folder.
trap 'for s in "$work"/tmux-*; do tmux -S "$s" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT
mkdir "$work/data" "$work/run"
"$maker" 7 65535 "$work/data" >"$work/stdout"
printf '[DataLocations]\r\nDataFileLocation=%s/data/*,65535\r\n' "$work" > "$work/run/KINFOLD.INI"

pane() { tmux -S "$socket" capture-pane -p -t bench; }
wait_for() { until pane | grep -q -- "$1"; do :; done; }
ms() { echo $(( ($2 - $1) / 1000000 )); }
median() { printf '%s\n' "$@" | sort -n | sed -n 4p; }

# One session: the confirmation, answered with `answer`; prints the time from
# that key until the screen shows the outcome.
session() {
  local answer=$1 run=$2
  # A server of its own each run: a new one on a socket just closed may not start.
  socket="$work/tmux-$answer-$run"
  rm -f "$work/run/Tafel.Idx"
  tmux -S "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work/run" "$kinfold"
  wait_for "Default Data Set: "
  tmux -S "$socket" send-keys -t bench C-c
  wait_for "COMPLETE GENERATION"
  local start end s
  start=$(date +%s%N)
  tmux -S "$socket" send-keys -t bench "$answer"
  if [ "$answer" = y ]; then
    # Done when the box is gone and the first data line stands in row 13.
    until s=$(pane) && ! grep -q -e "GENERATING TAFEL" -e "COMPLETE GENERATION" <<<"$s" &&
          sed -n 14p <<<"$s" | grep -q '^│[A-Z]'; do :; done
  else
    until ! pane | grep -q "COMPLETE GENERATION"; do :; done
  fi
  end=$(date +%s%N)
  ms "$start" "$end"
  tmux -S "$socket" kill-server
  socket=""
}

menu=()
base=()
for run in 1 2 3 4 5 6 7; do
  menu+=("$(session y "$run")")
  base+=("$(session n "$run")")
done

cli=()
cd "$work/run"
for run in 1 2 3 4 5 6 7; do
  start=$(date +%s%N)
  "$tafel" generate complete --dataset "$work/data" -o out.tt
  end=$(date +%s%N)
  cli+=("$(ms "$start" "$end")")
done

m=$(median "${menu[@]}")
b=$(median "${base[@]}")
c=$(median "${cli[@]}")
echo "complete generation of 65,535 individuals from the menu: ${m} ms (runs: ${menu[*]})"
echo "  a key and a redraw through tmux alone: ${b} ms (runs: ${base[*]})"
echo "  the run itself: $((m - b)) ms; tafel generate complete: ${c} ms (runs: ${cli[*]});" \
     "ratio $(echo "scale=2; ($m - $b) / $c" | bc)"
