#!/usr/bin/env bash
# The cost of a 1,000,000-line Tiny Tafel: `tafel normalize` (time and peak
# memory against the file's size), in the order of a file written by another
# program and in the order Save writes, and kinfold from start to the first
# screen on it (time and peak memory), measured in tmux at 80x25.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
tafel="$top/$build/src/app/tafel"
kinfold="$top/$build/src/app/kinfold"
work=$(mktemp -d)
socket=""
# Each server's socket lies in the work folder: every one still there is
# ended, and removing the folder leaves nothing in the system's tmux folder.
trap 'for s in "$work"/tmux-*; do tmux -S "$s" kill-server 2>/dev/null || true; done; rm -rf "$work"' EXIT

# Lines of about 72 bytes, as in the large tafels people share, in an order
# that is not sorted.
awk 'BEGIN {
  printf "N Ann Example\r\nA 12 Example Street\r\nZ 0 Kinfold Generator and Editor\r\n";
  for (i = 0; i < 1000000; i++) {
    k = (i * 7919) % 1000000;
    printf "S%03d 1820 1950 SURNAME%06d\\Kent, England/Sussex, England/Ohio\r\n", k % 1000, k;
  }
  printf "W 05 Mar 1994\r\n" }' > "$work/BIG.TT"

# Prints "<seconds> s, peak <MB> MB = <ratio> x the file" for a command.
measure() {
  local input=$1
  shift
  local size
  size=$(stat -c %s "$input")
  /usr/bin/time -f "%e %M" -o "$work/time" "$@"
  read -r seconds kilobytes < "$work/time"
  awk -v s="$seconds" -v k="$kilobytes" -v b="$size" 'BEGIN {
    printf "%.2f s, peak %.1f MB = %.2f x the file of %.1f MB\n", s, k / 1024, k * 1024 / b, b / 1048576 }'
}

echo -n "tafel normalize, 1,000,000 lines out of order: "
measure "$work/BIG.TT" "$tafel" normalize "$work/BIG.TT" -o "$work/SORTED.TT"
echo -n "tafel normalize, 1,000,000 lines in order: "
measure "$work/SORTED.TT" "$tafel" normalize "$work/SORTED.TT" -o "$work/AGAIN.TT"

times=()
peaks=()
for run in 1 2 3; do
  socket="$work/tmux-$run"
  tmux -S "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 -c "$work" sleep 60
  start=$(date +%s%N)
  tmux -S "$socket" respawn-pane -k -t bench "$kinfold" BIG.TT
  until tmux -S "$socket" capture-pane -p -t bench | grep -q "Kinfold - BIG.TT"; do :; done
  end=$(date +%s%N)
  pid=$(tmux -S "$socket" display-message -p -t bench '#{pane_pid}')
  peaks+=($(awk '/VmHWM/ { print int($2 / 1024) }' "/proc/$pid/status"))
  times+=($(( (end - start) / 1000000 )))
  tmux -S "$socket" kill-server
  socket=""
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
size=$(stat -c %s "$work/BIG.TT")
echo "kinfold first screen on a 1,000,000-line Tiny Tafel of $((size / 1048576)) MB:" \
     "median ${sorted[1]} ms (runs: ${times[*]}), peak memory ${peaks[*]} MB"
