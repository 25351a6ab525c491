#!/usr/bin/env bash
# Files that are no workbook, a large workbook and a download that never ends, through the real
# program on the command line against a throwaway PostgreSQL:
#  - peak memory and time of a run whose SourceFile is 400 MB of zeros, named .xls, .xlsx and
#    without an extension (refused: "The file is not an Excel workbook");
#  - peak memory and time of the COPY-road import of a ROWS x 10 .xlsx (four columns of inline
#    strings, as E2E_ONLY=limits bench/e2e.sh), which the refusal must leave as it was;
#  - the time from a stop signal to the process's end while a download trickles (a local
#    server that answers 200 chunked, a compound file's first sector, then 2 bytes a second).
#   bash bench/download.sh [rows]      (default 1000000; needs a built ./build/morvane)
#   BEFORE=<path of another build's morvane>   the same runs with it too, side by side
#   REPEAT=n                                   signal runs per signal (default 3)
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ROWS="${1:-1000000}"
REPEAT="${REPEAT:-3}"
BINARIES=("after:$MORVANE")
[ -n "${BEFORE:-}" ] && BINARIES=("before:$BEFORE" "${BINARIES[@]}")

bench_start_pg
mkdir -p "$W/dl"
export XDG_CONFIG_HOME="$W/config" HOME="$W"

session() {  # file source-lines table
  printf '[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\n%s\nSheet=Data\nHeader=-1\nDestSchema=public\nDestTable=%s\nLoadType=0\nErrorsToAllow=0\n' \
    "$2" "$3" >"$1"
}
table() {
  "${PSQL[@]}" -c "drop table if exists $1; create table $1 (a integer, b bigint, c double precision, d text, e text,
    f integer, g double precision, h text, i integer, j text)"
}
# Runs a session; prints "<seconds> <peak MB> <exit status>".
measure() {  # binary session
  local t0 t1 rc=0
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$W/rss" "$1" "session=$2" "${LOGON[@]}" >"$W/out" 2>&1 || rc=$?
  t1=$(date +%s.%N)
  printf '%8.2f s %8.1f MB  exit %d' "$(echo "$t1 - $t0" | bc -l)" "$(echo "$(tail -1 "$W/rss") / 1024" | bc -l)" "$rc"
}

echo "400 MB of zeros (a sparse file: reading it costs no disk, only what the reader keeps)"
table zeros_t
for name in zeros.xls zeros.xlsx zeros; do
  truncate -s 400M "$W/$name"
  session "$W/$name.xlf" "SourceFile=$W/$name" zeros_t
  for b in "${BINARIES[@]}"; do
    printf '  %-11s %-7s %s\n' "$name" "${b%%:*}" "$(measure "${b#*:}" "$W/$name.xlf")"
  done
done

echo "generating a $ROWS-row .xlsx with inline strings ..."
/usr/bin/python3 "$ROOT/bench/e2e_inline.py" "$W/big.xlsx" "$ROWS"
echo "$ROWS rows x 10 columns, COPY road"
session "$W/big.xlf" "SourceFile=$W/big.xlsx" big_t
for b in "${BINARIES[@]}"; do
  table big_t
  "${PSQL[@]}" -c "checkpoint" 2>/dev/null || true
  printf '  %-7s %s\n' "${b%%:*}" "$(measure "${b#*:}" "$W/big.xlf")"
done

# A server that never ends its reply: the first 512 bytes of a compound file, then 2 bytes a second.
cat >"$W/trickle.py" <<'PY'
import http.server, sys, time
HEAD = bytes.fromhex("d0cf11e0a1b11ae1") + b"\0" * 504
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def do_GET(self):
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        try:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(HEAD), HEAD))
            while True:
                self.wfile.flush()
                time.sleep(1)
                self.wfile.write(b"2\r\nxx\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
s.daemon_threads = True
print(s.server_address[1], flush=True)
s.serve_forever()
PY
coproc TRICKLE { exec /usr/bin/python3 "$W/trickle.py"; }
read -r port <&"${TRICKLE[0]}"
trap 'kill "$TRICKLE_PID" 2>/dev/null || true; services_stop' EXIT
session "$W/drip.xlf" "SourceStoreType=Url
SourceFile=$W/dl/got.xls
SourceUrl=http://127.0.0.1:$port/drip" drip_t
table drip_t
echo "a stop signal 2 s into a download that trickles: time from the signal to the end (cap 30 s)"
for b in "${BINARIES[@]}"; do
  for sig in INT TERM; do
    times=()
    for ((k = 0; k < REPEAT; k++)); do
      # A job started with & ignores SIGINT: the program's own default back, as at a terminal.
      env --default-signal=INT,TERM "${b#*:}" "session=$W/drip.xlf" "${LOGON[@]}" >"$W/drip.out" 2>&1 &
      pid=$!
      sleep 2
      t0=$(date +%s.%N)
      kill -"$sig" "$pid"
      for ((w = 0; w < 3000; w++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.01; done
      if kill -0 "$pid" 2>/dev/null; then
        times+=(">30")
        kill -KILL "$pid"
      else
        times+=("$(printf '%.2f' "$(echo "$(date +%s.%N) - $t0" | bc -l)")")
      fi
      rc=0; { wait "$pid"; } 2>/dev/null || rc=$?
    done
    printf '  %-7s SIG%-4s %s s   (exit %d)\n' "${b%%:*}" "$sig" "${times[*]}" "$rc"
  done
done
