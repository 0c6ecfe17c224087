#!/usr/bin/env bash
# The figures of the matching service, each a ratio measured in one run, on
# a library of COUNT tafels of 500 lines shaped like a real one (see
# make_clustered_library.cpp; it prints the shape), loaded into SQLite and
# into a PostgreSQL started here in a temporary directory:
#  - `tafeld import` beside the database's own bulk load of the same rows
#    (the sqlite3 shell's .import of CSV files; COPY) into the same tables
#    and indexes;
#  - the first page of matches of a 500-line tafel, and the whole TSV
#    export, beside `tafel match` over the library's files;
#  - 64 connections of wrk on the first page, the server on 8 threads and
#    on 1; the p99 of uploads under that load; the server's resident memory.
# Everything lives under /tmp and is removed at the end; every server
# started here is stopped, and the load goes to 127.0.0.1 only.
# Usage: bench/service.sh BUILD_DIR [COUNT] [SHAPE]
# SERVICE_PARTS="import match load" (the default) chooses the figures;
# SERVICE_DATABASES="sqlite postgresql" the databases. The library is
# always made and loaded with tafeld import; the bulk loads are only timed
# for "import". SERVICE_KEEP=DIR keeps the library, its SQLite database and
# its PostgreSQL cluster in DIR (under /tmp) for the next run with the same
# DIR, which then loads nothing again and times no import.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
count=${2:-20000}
shape=${3:-clustered}
parts=" ${SERVICE_PARTS:-import match load} "
part() { [[ $parts == *" $1 "* ]]; }
tafeld=$build/src/app/tafeld
tafel=$build/src/app/tafel
maker=$build/bench/make_clustered_library
here=$(cd "$(dirname "$0")" && pwd)
for f in "$tafeld" "$tafel" "$maker"; do
  [ -x "$f" ] || { echo "build tafeld, tafel and make_clustered_library first"; exit 1; }
done
for tool in sqlite3 wrk curl; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is not installed"; exit 0; }
done
pgbin=/usr/lib/postgresql/15/bin
# Keep a run on a shared machine to four processors, the load tools' own
# threads included, except where the threads themselves are measured.
cpus=$(nproc)

keep=${SERVICE_KEEP:-}
if [ -n "$keep" ]; then
  case $keep in /tmp/*) ;; *) echo "SERVICE_KEEP must be a directory under /tmp"; exit 1 ;; esac
  mkdir -p "$keep"
  work=$keep
else
  work=$(mktemp -d /tmp/kinfold-service-bench.XXXXXX)
fi
chmod 711 "$work"  # PostgreSQL runs as its own user below it
servers=()
pg_up=
cleanup() {
  for p in "${servers[@]}"; do kill "$p" 2>> "$work/quiet.log" || true; wait "$p" 2>> "$work/quiet.log" || true; done
  [ -z "$pg_up" ] || as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -m fast stop >> "$work/quiet.log" 2>&1 || true
  if [ -n "$keep" ]; then rm -rf "$work/csv" "$work"/server-*.out; else rm -rf "$work"; fi
}
trap cleanup EXIT
databases=" ${SERVICE_DATABASES:-sqlite postgresql} "

as_pg() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
now_us() { echo $(($(date +%s%N) / 1000)); }
ms() { echo "scale=1; $1 / 1000" | bc -l; }
ratio() { if [ "$(echo "$2 > 0" | bc -l)" = 1 ]; then echo "scale=2; $1 / $2" | bc -l; else echo -; fi; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
# Runs a command and leaves its wall time in microseconds in $elapsed.
time_us() {
  local start
  start=$(now_us)
  "$@"
  elapsed=$(($(now_us) - start))
}

echo "library: $count tafels of 500 lines, shape $shape"
loaded=
if [ -n "$keep" ] && [ -f "$work/made" ] && [ "$(cat "$work/made")" = "$count $shape" ]; then
  echo "the library and its database kept in $work from an earlier run"
  loaded=1
else
  rm -rf "$work/lib" "$work/import.sqlite"* "$work/pg" "$work/made"*
  "$maker" "$work/lib" "$count" 500 1999 "$shape"
fi
library=$work/lib/LIB
mine=$work/lib/MINE.TT

# ---- PostgreSQL in a temporary directory, Unix socket only.
have_pg=
if [ -x "$pgbin/initdb" ] && [[ $databases == *" postgresql "* ]]; then
  pg_kept=
  if [ -n "$loaded" ] && [ -f "$work/made-pg" ]; then
    pg_kept=1
  else
    rm -rf "$work/pg" "$work/made-pg"
    mkdir -p "$work/pg"
    [ "$(id -u)" -ne 0 ] || chown postgres "$work/pg"
    as_pg "$pgbin/initdb" -D "$work/pg/data" -A trust -U kinfold -E UTF8 --no-locale >> "$work/quiet.log"
  fi
  as_pg "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-c listen_addresses='' -k $work/pg -c fsync=off -c shared_buffers=256MB" start >> "$work/quiet.log"
  pg_up=1
  have_pg=1
  psql_do() { psql -X -q -v ON_ERROR_STOP=1 -h "$work/pg" -U kinfold "$@"; }
  [ -n "$pg_kept" ] ||
    psql_do -d postgres -c "CREATE DATABASE tafels_import" -c "CREATE DATABASE tafels_copy"
  pg_url() { echo "postgresql:///$1?host=$work/pg&user=kinfold"; }
fi

# ---- tafeld import beside the bulk load of the same rows.
echo "== import: tafeld import beside the database's own bulk load"
if [ -z "$loaded" ]; then
  time_us "$tafeld" import --db "$work/import.sqlite" "$library" \
    > "$work/ids.tsv" 2> "$work/import.err"
  sqlite_import=$elapsed
  [ "$(wc -l < "$work/ids.tsv")" -eq "$count" ] ||
    { echo "tafeld import loaded $(wc -l < "$work/ids.tsv") of $count"; tail -n 3 "$work/import.err"; exit 1; }
  [ -z "$keep" ] || echo "$count $shape" > "$work/made"
fi
if part import && [ -z "$loaded" ]; then
rm -f "$work/copy.sqlite"*
tables=$(sqlite3 "$work/import.sqlite" \
  "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'")
mkdir "$work/csv"
for t in $tables; do sqlite3 -csv "$work/import.sqlite" "SELECT * FROM $t" > "$work/csv/$t.csv"; done
sqlite3 "$work/import.sqlite" .schema > "$work/schema.sql"
sqlite3 "$work/copy.sqlite" < "$work/schema.sql"
journal=$(sqlite3 "$work/import.sqlite" "PRAGMA journal_mode")
load_sqlite() {
  { echo "PRAGMA journal_mode = $journal;"
    echo ".mode csv"
    echo "BEGIN;"
    for t in $tables; do echo ".import $work/csv/$t.csv $t"; done
    echo "COMMIT;"; } | sqlite3 "$work/copy.sqlite" >> "$work/quiet.log"
}
time_us load_sqlite
sqlite_copy=$elapsed
rows=$(sqlite3 "$work/import.sqlite" "SELECT COUNT(*) FROM tafel_lines")
[ "$(sqlite3 "$work/copy.sqlite" "SELECT COUNT(*) FROM tafel_lines")" = "$rows" ] ||
  { echo "the bulk load did not load every line"; exit 1; }
printf 'SQLite:     tafeld import %8.1f ms   .import of CSV %8.1f ms   (%s x)   %s lines\n' \
  "$(ms "$sqlite_import")" "$(ms "$sqlite_copy")" "$(ratio "$sqlite_import" "$sqlite_copy")" "$rows"
fi

if [ -n "$have_pg" ] && [ -z "$pg_kept" ]; then
  time_us "$tafeld" import --db "$(pg_url tafels_import)" "$library" \
    > "$work/pg-ids.tsv" 2> "$work/pg-import.err"
  pg_import=$elapsed
  [ -z "$keep" ] || touch "$work/made-pg"
fi
if [ -n "$have_pg" ] && [ -z "$pg_kept" ] && part import; then
  mkdir -p "$work/csv"  # not made above when SQLite was kept
  pg_dump -h "$work/pg" -U kinfold --schema-only tafels_import | psql_do -d tafels_copy >> "$work/quiet.log"
  pg_tables=$(psql_do -d tafels_import -At -c \
    "SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename")
  for t in $pg_tables; do
    psql_do -d tafels_import -c "\\copy $t TO '$work/csv/pg-$t.csv' CSV"
  done
  load_pg() {
    { echo "BEGIN;"
      for t in $pg_tables; do echo "\\copy $t FROM '$work/csv/pg-$t.csv' CSV"; done
      echo "COMMIT;"; } | psql_do -d tafels_copy >> "$work/quiet.log"
  }
  time_us load_pg
  pg_copy=$elapsed
  printf 'PostgreSQL: tafeld import %8.1f ms   COPY           %8.1f ms   (%s x)\n' \
    "$(ms "$pg_import")" "$(ms "$pg_copy")" "$(ratio "$pg_import" "$pg_copy")"
fi

# ---- A server on a database: its port, its pid.
start_server() {  # DB THREADS
  local out=$work/server-$RANDOM.out
  # Uploads without the per-address limit: every upload of the load comes
  # from 127.0.0.1. The address space is capped so that a server that
  # holds too much fails here rather than the shared machine.
  (
    ulimit -v $((8 * 1024 * 1024))
    exec "$tafeld" --db "$1" --listen 127.0.0.1:0 --threads "$2" --uploads-per-hour 100000 \
      --max-connections 4096 --max-connections-per-address 4096
  ) > "$out" 2> "$work/server.err" &
  server=$!
  servers+=("$server")
  port=
  for _ in $(seq 200); do
    port=$(grep -o '127\.0\.0\.1:[0-9]*' "$out" | head -n 1 | cut -d: -f2 || true)
    [ -z "$port" ] || break
    sleep 0.05
  done
  [ -n "$port" ] || { echo "tafeld did not start: $(cat "$work/server.err")"; exit 1; }
  url=http://127.0.0.1:$port
}
stop_server() { kill "$server"; wait "$server" 2>> "$work/quiet.log" || true; }
# Uploads the benchmark's tafel: its id and secret in $id and $secret.
upload_mine() {
  local answer
  answer=$(curl -s --noproxy '*' -f --data-binary "@$mine" -H 'Content-Type: text/plain' \
    "$url/api/tafels")
  id=$(jq -r .id <<< "$answer") secret=$(jq -r .secret <<< "$answer")
}
# Withdraws what a figure uploaded (ID<TAB>SECRET lines on standard input),
# so that every figure, and every run on a kept library, sees the same one.
withdraw_all() {
  local one key
  while IFS=$'\t' read -r one key; do
    curl -s --noproxy '*' -o "$work/withdrawn.out" -X DELETE -H "Authorization: Bearer $key" \
      "$url/api/tafels/$one" || true
  done
}
# GET with the secret into a file; the status of the answer in $status, and
# in $took the microseconds from connecting to the answer's last byte, as
# curl tells them: its own start (about 18 ms) is no part of the answer.
get() {
  local out
  out=$(curl -s --noproxy '*' -o "$2" -w '%{http_code} %{time_total}' \
    -H "Authorization: Bearer $secret" "$url$1") || out="000 0"
  status=${out%% *}
  took=$(echo "${out#* } * 1000000 / 1" | bc)
}

# ---- The first page and the TSV beside tafel match.
match_figures() {  # DB LABEL
  start_server "$1" 4
  upload_mine
  get "/api/tafels/$id/matches?page=1" "$work/page.json"  # the cache is warm for every run
  local page_times=() tsv_times=() page_walls=()
  for _ in 1 2 3 4 5; do
    time_us get "/api/tafels/$id/matches?page=1" "$work/page.json"
    page_times+=("$took")
    page_walls+=("$elapsed")
  done
  local page_status=$status
  for _ in 1 2 3; do
    get "/api/tafels/$id/matches.tsv" "$work/all.tsv"
    tsv_times+=("$took")
  done
  page_us=$(median "${page_times[@]}") tsv_us=$(median "${tsv_times[@]}")
  local page_wall_us
  page_wall_us=$(median "${page_walls[@]}")
  local researchers matches
  researchers=$(jq .researchers "$work/page.json" 2>> "$work/quiet.log" || echo '?')
  matches=$(wc -l < "$work/all.tsv")
  [ "$page_status" = 200 ] || researchers="answer $page_status: $(head -c 100 "$work/page.json")"
  [ "$status" = 200 ] || matches="answer $status: $(head -c 100 "$work/all.tsv")"
  printf '%-11s first page %8.1f ms  (%s researchers)   TSV export %8.1f ms  (%s matches)\n' \
    "$2:" "$(ms "$page_us")" "$researchers" "$(ms "$tsv_us")" "$matches"
  printf '%-11s tafel match / first page: %s x   tafel match --tsv / TSV export: %s x\n' "" \
    "$(ratio "$match_us" "$page_us")" "$(ratio "$tsv_match_us" "$tsv_us")"
  printf '%-11s (the first page with curl started for it: %8.1f ms, %s x)\n' "" \
    "$(ms "$page_wall_us")" "$(ratio "$match_us" "$page_wall_us")"
  printf '%s\t%s\n' "$id" "$secret" | withdraw_all
  stop_server
}
if part match; then
echo "== matches: the service beside tafel match over the library's files"
run_match() { "$tafel" match "$mine" "$library" > "$work/match.txt"; }
run_match_tsv() { "$tafel" match "$mine" "$library" --tsv > "$work/match.tsv"; }
run_match
match_times=() tsv_match_times=()
for _ in 1 2 3; do
  time_us run_match
  match_times+=("$elapsed")
  time_us run_match_tsv
  tsv_match_times+=("$elapsed")
done
match_us=$(median "${match_times[@]}") tsv_match_us=$(median "${tsv_match_times[@]}")
printf 'tafel match %8.1f ms   tafel match --tsv %8.1f ms   (%s matches in %s tafels)\n' \
  "$(ms "$match_us")" "$(ms "$tsv_match_us")" "$(wc -l < "$work/match.tsv")" \
  "$(cut -f1 "$work/match.tsv" | uniq | wc -l)"
[[ $databases != *" sqlite "* ]] || match_figures "$work/import.sqlite" SQLite
[ -z "$have_pg" ] || match_figures "$(pg_url tafels_import)" PostgreSQL
fi

# ---- wrk: the first page on 8 threads and on 1, uploads under that load.
load_figures() {  # DB LABEL
  for threads in 1 8; do
    start_server "$1" "$threads"
    upload_mine
    get "/api/tafels/$id/matches?page=1" "$work/page.json"
    wrk -t 4 -c 64 -d 10s --timeout 60s --latency -H "Authorization: Bearer $secret" \
      "$url/api/tafels/$id/matches?page=1" > "$work/wrk-$threads.txt" &
    local load=$!
    local upload=
    if [ "$threads" = 8 ]; then
      sleep 1
      wrk -t 1 -c 2 -d 9s --timeout 60s --latency -s "$here/service_upload.lua" "$url/api/tafels" -- \
        "$library/000" "$work/uploaded.tsv" > "$work/wrk-upload.txt" &
      upload=$!
    fi
    local peak=0 rss
    while kill -0 "$load" 2>> "$work/quiet.log"; do
      rss=$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$server/status" 2>> "$work/quiet.log" || echo 0)
      [ "${rss:-0}" -le "$peak" ] || peak=$rss
      sleep 0.2
    done
    wait "$load"
    [ -z "$upload" ] || wait "$upload"
    rps[$threads]=$(awk '/^Requests\/sec/ { print $2 }' "$work/wrk-$threads.txt")
    failed[$threads]=$(awk '/Non-2xx/ { print $5 }' "$work/wrk-$threads.txt" | grep . || echo 0)
    p99[$threads]=$(awk '$1 == "99%" { print $2 }' "$work/wrk-$threads.txt")
    rss_peak[$threads]=$peak
    { printf '%s\t%s\n' "$id" "$secret"; cat "$work/uploaded.tsv" 2>> "$work/quiet.log" || true; } |
      withdraw_all
    rm -f "$work/uploaded.tsv"
    stop_server
  done
  printf '%-11s first page, 64 connections: %s req/s on 8 threads, %s on 1 (%s x, %s processors)\n' \
    "$2:" "${rps[8]}" "${rps[1]}" "$(ratio "${rps[8]}" "${rps[1]}")" "$cpus"
  printf '%-11s   p99 %s on 8 threads, %s on 1; answers not 2xx: %s and %s\n' "" \
    "${p99[8]}" "${p99[1]}" "${failed[8]}" "${failed[1]}"
  local uploads
  uploads=$(awk '/requests in/ { print $1 }' "$work/wrk-upload.txt")
  if [ "${uploads:-0}" -gt 0 ]; then
    printf '%-11s uploads under that load (2 connections): %s in 9 s, p50 %s, p99 %s; non-2xx %s\n' "" \
      "$uploads" "$(awk '$1 == "50%" { print $2 }' "$work/wrk-upload.txt")" \
      "$(awk '$1 == "99%" { print $2 }' "$work/wrk-upload.txt")" \
      "$(awk '/Non-2xx/ { print $5 }' "$work/wrk-upload.txt" | grep . || echo 0)"
  else
    printf '%-11s uploads under that load (2 connections): none answered within 9 s\n' ''
  fi
  printf '%-11s resident memory under load: peak %.1f MB on 8 threads, %.1f MB on 1 (goal: 64 MB + the 64 MiB cache)\n' "" \
    "$(echo "${rss_peak[8]} / 1024" | bc -l)" "$(echo "${rss_peak[1]} / 1024" | bc -l)"
}
declare -A rps rss_peak failed p99
if part load; then
echo "== load: wrk on loopback"
[[ $databases != *" sqlite "* ]] || load_figures "$work/import.sqlite" SQLite
[ -z "$have_pg" ] || load_figures "$(pg_url tafels_import)" PostgreSQL
fi
