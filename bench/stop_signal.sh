#!/usr/bin/env bash
# How long a command-line run takes to end after a stop signal, when every row costs the server
# something: a 200,000-row .xlsx into a table whose BEFORE INSERT row trigger sleeps 1 ms, on
# the COPY road and on the INSERT road (MORVANE_TABLE_ROAD=insert), as an append and as a
# replace. SIGTERM goes a few seconds into the run; the time from the signal to the process's
# exit is printed per run, with what was left: the exit status, the log's "Interrupted by
# signal" line, the rows in the table (an append's must equal the line's count, a replace's
# the old rows) and whether the server still runs a statement of the program afterwards.
#   bash bench/stop_signal.sh [rows] [trigger-ms]   (needs a built ./build/morvane; BUILD_DIR=... for another)
#   STOP_AFTER=s   seconds from the start to the signal (default 5)
#   STOP_REPEAT=n  runs of each case (default 1)
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ROWS="${1:-200000}"
SLEEP_MS="${2:-1}"
AFTER="${STOP_AFTER:-5}"
REPEAT="${STOP_REPEAT:-1}"
bench_need python3-xlsxwriter bc

bench_start_pg
PSQL+=(-At)

echo "generating a $ROWS-row .xlsx ..."
/usr/bin/python3 - "$W/r.xlsx" "$ROWS" <<'PY'
import sys
import xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1], {"constant_memory": True})
ws = wb.add_worksheet("Data")
ws.write_row(0, 0, ["id", "v"])
for i in range(1, int(sys.argv[2]) + 1):
    ws.write_number(i, 0, i)
    ws.write_string(i, 1, "row %d" % i)
wb.close()
PY

"${PSQL[@]}" -c "create function rs_slow() returns trigger language plpgsql as
  \$\$ begin perform pg_sleep($SLEEP_MS / 1000.0); return new; end \$\$"

results=()
one() {  # road load-type
  local road="$1" load="$2" mode
  mode=$([ "$load" = 1 ] && echo replace || echo append)
  "${PSQL[@]}" -c "drop table if exists rs; create table rs(id int, v text);
    insert into rs select -g, 'old' from generate_series(1,100) g;
    create trigger rs_slow before insert on rs for each row execute function rs_slow()"
  printf '[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile=%s\nSheet=Data\nHeader=-1\nDestSchema=public\nDestTable=rs\nLoadType=%s\nErrorsToAllow=0\n' \
    "$W/r.xlsx" "$load" >"$W/rs.xlf"
  rm -f "$W/rs.log"
  local env=()
  [ "$road" = insert ] && env=(MORVANE_TABLE_ROAD=insert)
  env "${env[@]}" "$MORVANE" "session=$W/rs.xlf" "logfile=$W/rs.log" "${LOGON[@]}" >"$W/rs.out" 2>&1 &
  local pid=$!
  sleep "$AFTER"
  local t0 t1 status=0
  t0=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || status=$?
  t1=$(date +%s.%N)
  local active line rows
  active=$("${PSQL[@]}" -c "select count(*) from pg_stat_activity where application_name = 'Morvane' and state <> 'idle'")
  sleep 1
  rows=$("${PSQL[@]}" -c "select count(*) from rs where id > 0")
  line=$(tr -d '\r' <"$W/rs.log" | grep -ao 'Interrupted by signal .*' | head -1 || true)
  results+=("$(printf '%-6s road %-7s  %6.2f s from the signal to the exit  (exit %d; %d rows in the table; %d statements still running)  %s' \
    "$road" "$mode" "$(echo "$t1 - $t0" | bc -l)" "$status" "$rows" "$active" "$line")")
  echo "${results[-1]}"
}

for ((k = 0; k < REPEAT; k++)); do
  for road in copy insert; do
    for load in 0 1; do
      one "$road" "$load"
    done
  done
done
echo
echo "$ROWS rows, a ${SLEEP_MS} ms row trigger, SIGTERM ${AFTER} s into the run:"
printf '%s\n' "${results[@]}"
