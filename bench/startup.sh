#!/usr/bin/env bash
# The time from starting kinfold on a 100,000-line Tiny Tafel until its
# window shows the caption, measured in tmux at 80x25; the median of 7 runs.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
kinfold="$top/$build/src/app/kinfold"
work=$(mktemp -d)
socket=""
# Each server's socket lies in the work folder: every one still there is
# ended, and removing the folder leaves nothing in the system's tmux folder.
trap 'for s in "$work"/tmux-*; do tmux -S "$s" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT

awk 'BEGIN {
  printf "N Ann Example\r\nZ 0 Kinfold Generator and Editor\r\n";
  for (i = 0; i < 100000; i++)
    printf "S%03d 1820.1950 SURNAME%06d\\Kent/Sussex\r\n", (i * 7919) % 1000, (i * 7919) % 100000;
  printf "W 05 Mar 1994\r\n" }' > "$work/BIG.TT"

times=()
for run in 1 2 3 4 5 6 7; do
  # A server of its own each run: a new one on a socket just closed may not start.
  socket="$work/tmux-$run"
  tmux -S "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" sleep 60
  start=$(date +%s%N)
  tmux -S "$socket" respawn-pane -k -t bench "$kinfold" BIG.TT
  until tmux -S "$socket" capture-pane -p -t bench | grep -q "Kinfold - BIG.TT"; do :; done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  tmux -S "$socket" kill-server
  socket=""
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "kinfold first screen on a 100,000-line Tiny Tafel: median ${sorted[3]} ms" \
     "(runs: ${times[*]})"
