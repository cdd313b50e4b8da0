#!/usr/bin/env bash
# Load test of the built-in HTTP server on loopback, with `php -S` on the same
# document root in the same run, and the bare start rate of php-cgi:
#   1. a 1 KiB static file: our server against `php -S`;
#   2. a small PHP page through CGI against php-cgi started directly (8 at a time);
#   3. resident memory of our server across the static run (well over 100k requests);
#   4. no php-cgi process of the run is left afterwards.
# Usage: bench/http_server_bench.sh [BUILD-DIR]   (default build/release, configured and built here)
# Environment: VANTORA_BENCH_SECONDS (per wrk run, default 10), VANTORA_BENCH_CONNECTIONS (default 8).
# Needs wrk (Debian package "wrk"), php-cli and php-cgi.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build/release}"
SECONDS_EACH="${VANTORA_BENCH_SECONDS:-10}"
CONNECTIONS="${VANTORA_BENCH_CONNECTIONS:-8}"
THREADS=$(( CONNECTIONS < 4 ? CONNECTIONS : 4 ))
PHP_CGI=/usr/bin/php-cgi

for tool in wrk php "$PHP_CGI"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install wrk php-cli php-cgi)" >&2; exit 2; }
done

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTORA_WIDGETS=OFF -DVANTORA_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target http_serve >/dev/null

SITE="$(mktemp -d /tmp/vantora-web-bench.XXXXXX)"
OURS_PID=""
PHPS_PID=""
cleanup() {
  [ -n "$OURS_PID" ] && kill "$OURS_PID" 2>/dev/null && wait "$OURS_PID" 2>/dev/null || true
  [ -n "$PHPS_PID" ] && kill "$PHPS_PID" 2>/dev/null && wait "$PHPS_PID" 2>/dev/null || true
  rm -rf "$SITE"
}
trap cleanup EXIT

head -c 768 /dev/urandom | base64 -w0 > "$SITE/static.txt" # exactly 1024 bytes
cat > "$SITE/small.php" <<'PHP'
<?php
$name = htmlspecialchars($_GET['name'] ?? 'world');
echo "<!DOCTYPE html>\n<html><head><title>Hello</title></head><body><p>Hello, $name!</p></body></html>\n";
PHP

# Our server, on the first free port from 18700.
"$BUILD/bench/http_serve" "$SITE" 18700 "$PHP_CGI" > "$SITE/.ours" 2> "$SITE/.ours.log" &
OURS_PID=$!
for _ in $(seq 100); do grep -q '^port ' "$SITE/.ours" 2>/dev/null && break; sleep 0.05; done
OURS_PORT="$(sed -n 's/^port //p' "$SITE/.ours")"
[ -n "$OURS_PORT" ] || { echo "our server did not start" >&2; cat "$SITE/.ours.log" >&2; exit 1; }

# php -S, on the first port from 18800 that it can take.
for port in $(seq 18800 18899); do
  php -S "127.0.0.1:$port" -t "$SITE" > /dev/null 2>&1 &
  PHPS_PID=$!
  sleep 0.3
  if kill -0 "$PHPS_PID" 2>/dev/null; then PHPS_PORT=$port; break; fi
  PHPS_PID=""
done
[ -n "${PHPS_PORT:-}" ] || { echo "php -S did not start" >&2; exit 1; }

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
# wrk URL -> "requests/s total-requests"
load() {
  local out
  out="$(wrk -t"$THREADS" -c"$CONNECTIONS" -d"${2:-$SECONDS_EACH}"s "$1")"
  if echo "$out" | grep -q 'Non-2xx'; then echo "non-2xx answers from $1" >&2; echo "$out" >&2; exit 1; fi
  echo "$(echo "$out" | awk '/^Requests\/sec:/ {print $2}') $(echo "$out" | awk '/requests in/ {print $1}')"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# processes of this run's interpreters: their environment names this run's folder
leftovers() { { grep -lsa "SCRIPT_FILENAME=$SITE/" /proc/[0-9]*/environ 2>/dev/null || true; } | wc -l; }

reachable() { [ "$(wrk -t1 -c1 -d1s "$1" | awk '/requests in/ {print $1}')" -gt 0 ]; }
reachable "http://127.0.0.1:$OURS_PORT/static.txt"
reachable "http://127.0.0.1:$PHPS_PORT/static.txt"

echo "Loopback, $CONNECTIONS connections, $THREADS wrk threads, ${SECONDS_EACH}s per run, $(nproc) cores"

# 1. Static file, with a warm-up first so that memory is measured from a steady state.
load "http://127.0.0.1:$OURS_PORT/static.txt" 3 > /dev/null
RSS_BEFORE="$(rss_kib "$OURS_PID")"
R="$(load "http://127.0.0.1:$OURS_PORT/static.txt")"; read -r OURS_STATIC OURS_STATIC_N <<< "$R"
# On a slow machine, more of the same until memory has seen 100k requests.
for _ in 1 2 3 4 5 6; do
  [ "$OURS_STATIC_N" -lt 100000 ] || break
  R="$(load "http://127.0.0.1:$OURS_PORT/static.txt" 5)"; read -r _ MORE <<< "$R"
  OURS_STATIC_N=$(( OURS_STATIC_N + MORE ))
done
RSS_AFTER="$(rss_kib "$OURS_PID")"
R="$(load "http://127.0.0.1:$PHPS_PORT/static.txt")"; read -r PHPS_STATIC _ <<< "$R"

# 2. Small PHP page.
R="$(load "http://127.0.0.1:$OURS_PORT/small.php?name=bench")"; read -r OURS_CGI OURS_CGI_N <<< "$R"
RSS_CGI="$(rss_kib "$OURS_PID")"
R="$(load "http://127.0.0.1:$PHPS_PORT/small.php?name=bench")"; read -r PHPS_PAGE _ <<< "$R"
LEFT_AFTER_CGI="$(leftovers)"

# Bare php-cgi: the same page, started directly by 8 loops for as long as a wrk
# run; like wrk, a loop counts only the runs that end within the time.
bare_loop() {
  local end=$(( ${EPOCHREALTIME/./} + SECONDS_EACH * 1000000 )) n=0
  while :; do
    "$PHP_CGI" > /dev/null
    (( ${EPOCHREALTIME/./} < end )) || break
    n=$(( n + 1 ))
  done
  echo "$n"
}
export GATEWAY_INTERFACE=CGI/1.1 REDIRECT_STATUS=200 REQUEST_METHOD=GET QUERY_STRING=name=bench \
  SCRIPT_FILENAME="$SITE/small.php" SCRIPT_NAME=/small.php SERVER_NAME=127.0.0.1 SERVER_PROTOCOL=HTTP/1.1
LOOPS=()
for i in 1 2 3 4 5 6 7 8; do bare_loop > "$SITE/.bare$i" & LOOPS+=($!); done
wait "${LOOPS[@]}"
unset GATEWAY_INTERFACE REDIRECT_STATUS REQUEST_METHOD QUERY_STRING SCRIPT_FILENAME SCRIPT_NAME SERVER_NAME SERVER_PROTOCOL
BARE_CGI="$(cat "$SITE"/.bare? | awk -v d="$SECONDS_EACH" '{ n += $1 } END { printf "%.1f", n / d }')"

kill "$OURS_PID"; wait "$OURS_PID" 2>/dev/null || true; OURS_PID=""
LEFT_AFTER_STOP="$(leftovers)"

STATIC_RATIO="$(ratio "$OURS_STATIC" "$PHPS_STATIC")"
CGI_RATIO="$(ratio "$OURS_CGI" "$BARE_CGI")"
RSS_GROWTH=$(( RSS_AFTER - RSS_BEFORE ))
printf '%-46s %12s\n' "static 1 KiB, our server (requests/s)" "$OURS_STATIC"
printf '%-46s %12s\n' "static 1 KiB, php -S (requests/s)" "$PHPS_STATIC"
printf '%-46s %12s\n' "small PHP page, our server via CGI (req/s)" "$OURS_CGI"
printf '%-46s %12s\n' "small PHP page, php -S in-process (req/s)" "$PHPS_PAGE"
printf '%-46s %12s\n' "bare php-cgi runs, 8 loops (runs/s)" "$BARE_CGI"
printf '%-46s %12s\n' "our RSS before/after static load (KiB)" "$RSS_BEFORE/$RSS_AFTER"
printf '%-46s %12s\n' "requests between those two readings" "$OURS_STATIC_N"
printf '%-46s %12s\n' "our RSS after $OURS_CGI_N CGI requests (KiB)" "$RSS_CGI"
printf '%-46s %12s\n' "php-cgi left after the CGI run / after stop" "$LEFT_AFTER_CGI/$LEFT_AFTER_STOP"

status=0
check() { if [ "$1" = 1 ]; then echo "PASS: $2"; else echo "FAIL: $2"; status=1; fi; }
check "$(awk -v r="$STATIC_RATIO" 'BEGIN { print (r >= 2.0) }')" "static ${STATIC_RATIO}x php -S (needs 2x)"
check "$(awk -v r="$CGI_RATIO" 'BEGIN { print (r >= 0.9) }')" "CGI page ${CGI_RATIO}x bare php-cgi starts (needs 0.9x)"
check "$(( OURS_STATIC_N >= 100000 && RSS_GROWTH < 4096 ))" "RSS grew ${RSS_GROWTH} KiB over $OURS_STATIC_N requests (under 4 MiB)"
check "$(( LEFT_AFTER_CGI == 0 && LEFT_AFTER_STOP == 0 ))" "no php-cgi process left"
exit $status
