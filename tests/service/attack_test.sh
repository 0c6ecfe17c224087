#!/usr/bin/env bash
# Attacks a tafeld on a free loopback port the way a server without a proxy
# in front meets them, and checks that it keeps answering with its memory
# flat: 1,000 slow connections (slowloris) while a client asks for
# /healthz, one header line of 256 MiB, and an endless chunked body. Every
# part is bounded in time and count, and aimed at 127.0.0.1 only.
# Usage: attack_test.sh TAFELD [SLOW_SECONDS]
set -euo pipefail
tafeld=$1 slow_seconds=${2:-20}
for tool in slowhttptest curl; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
pid=
cleanup() {
  [ -z "$pid" ] || { kill "$pid" 2>> "$work/quiet.log"; wait "$pid" 2>> "$work/quiet.log" || true; }
  jobs -p | xargs -r kill 2>> "$work/quiet.log" || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ ! -f "$work/tafeld.err" ] || tail -n 5 "$work/tafeld.err" >&2; exit 1; }

# Port 0: the system picks a free port, and the start line names it.
# The default limits: one address holds at most its share of the
# connections, and the others are still served.
"$tafeld" --db "$work/tafels.sqlite" --listen 127.0.0.1:0 > "$work/tafeld.out" 2> "$work/tafeld.err" &
pid=$!
for _ in $(seq 100); do
  port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/tafeld.out" | head -n 1 | cut -d: -f2 || true)
  [ -z "$port" ] || break
  sleep 0.1
done
[ -n "$port" ] || fail "tafeld did not say where it listens: $(cat "$work/tafeld.out")"
url=http://127.0.0.1:$port

kib() { awk -v k="$1" '$1 == k":" { print $2 }' "/proc/$pid/status"; }
# The attacker is 127.0.0.1; the client asking meanwhile is another
# address (127.0.0.2, loopback too).
healthy() {
  [ "$(curl -s --noproxy '*' --interface 127.0.0.2 -m 5 -o "$work/h" -w '%{http_code}' \
    "$url/healthz")" = 200 ]
}
healthy || fail "no answer from /healthz before the attack"
start_rss=$(kib VmRSS)

# Slowloris: 1,000 connections that send a header line every 5 s and never
# end their headers; meanwhile a client asks once a second.
slowhttptest -H -c 1000 -r 500 -i 5 -x 24 -p 3 -l "$slow_seconds" -u "$url/" \
  > "$work/slow.log" 2>&1 &
slow=$!
sleep 3
answered=0 asked=0
while kill -0 "$slow" 2>> "$work/quiet.log"; do
  asked=$((asked + 1))
  if healthy; then answered=$((answered + 1)); fi
  sleep 1
done
wait "$slow" || true
sed -i 's/\x1b\[[0-9;]*m//g' "$work/slow.log"
! grep -q 'service available: *NO' "$work/slow.log" ||
  fail "slowhttptest found the service unavailable: $(grep -i 'available' "$work/slow.log" | sort | uniq -c)"
[ "$answered" -eq "$asked" ] || fail "only $answered of $asked requests were answered under slowloris"
slow_peak=$(kib VmHWM)

# One header line of 256 MiB: the server stops reading at its header limit
# and closes, so the sender meets a closed socket long before the end.
{
  exec 3<> "/dev/tcp/127.0.0.1/$port"
  printf 'GET / HTTP/1.1\r\nHost: x\r\nX-Long: ' >&3
  head -c 268435456 /dev/zero | tr '\0' a >&3 2>> "$work/quiet.log" || true
  exec 3>&-
} &
long=$!
timeout 30 tail --pid="$long" -f /dev/null || fail "the 256 MiB header line was still being read after 30 s"
healthy || fail "no answer after the long header line"

# An endless chunked body: refused once it passes the body limit.
chunk=$(head -c 4096 /dev/zero | tr '\0' b)
exec 4<> "/dev/tcp/127.0.0.1/$port"
printf 'POST /api/tafels HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n' >&4
(for _ in $(seq 100000); do printf '1000\r\n%s\r\n' "$chunk" || exit 0; done >&4) 2>> "$work/quiet.log" &
feeder=$!
status=$(timeout 15 head -n 1 <&4 | tr -d '\r' || true)
kill "$feeder" 2>> "$work/quiet.log" || true
exec 4>&-
case $status in
  "HTTP/1.1 413"*) ;;
  *) fail "the endless chunked body got \"$status\", not 413" ;;
esac
healthy || fail "no answer after the endless chunked body"

end_peak=$(kib VmHWM)
end_rss=$(kib VmRSS)
echo "resident memory: ${start_rss} KiB at start, peak ${slow_peak} KiB under 1,000 slow" \
  "connections, peak ${end_peak} KiB after the long header and the endless body, ${end_rss} KiB now"
# Flat: the long header and the endless body add nothing to the peak of the
# slow connections, and those cost less than 64 KiB each.
[ $((end_peak - slow_peak)) -lt 16384 ] || fail "the long header or the endless body grew the memory"
[ $((slow_peak - start_rss)) -lt 65536 ] || fail "1,000 slow connections took $((slow_peak - start_rss)) KiB"
echo "answered $answered of $asked under slowloris; the long header and the endless body refused: ok"
