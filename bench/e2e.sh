#!/usr/bin/env bash
# End-to-end import benchmark. Generates a 100,000 x 10 .xlsx and a 60,000-row BIFF8 .xls of
# the same shape, starts a throwaway PostgreSQL with default durability and, side by side,
# times loading them: psql \copy of a CSV of the same rows (the floor); morvane on the table
# writer's INSERT road (MORVANE_TABLE_ROAD=insert) and on its COPY road (the default); ssconvert
# to CSV + \copy; openpyxl read-only + psycopg2 COPY. Every route must load the same data (a
# checksum over all columns). Prints wall time, rows/s and peak RSS per route, and the two
# morvane roads against the floor.
#   bash bench/e2e.sh [rows]        (needs a built ./build/morvane; BUILD_DIR=... for another)
#   E2E_REPEAT=n      rounds of the floor and both roads, run in turn (default 3): min-max, the
#                     median, and the median of each round's own ratio to the floor
#   E2E_BIG_ROWS=n    one more .xlsx of n rows (e.g. 1000000): floor, both roads, peak memory
#   E2E_PEERS=0       leaves out the other spreadsheet routes (ssconvert, openpyxl)
#   E2E_LIMITS_ROWS=n the memory and error-limit runs on an n-row x 10 .xlsx with four columns of
#                     inline strings (e.g. 1000000): peak RSS and time on both roads with
#                     ErrorsToAllow 0, 1 and the default (50), and LoadRows=10, beside the targets
#   E2E_ONLY=limits   only those runs
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ROWS="${1:-100000}"
REPEAT="${E2E_REPEAT:-3}"
BIG_ROWS="${E2E_BIG_ROWS:-0}"
PEERS="${E2E_PEERS:-1}"
LIMITS_ROWS="${E2E_LIMITS_ROWS:-0}"
ONLY="${E2E_ONLY:-}"
if [ "$ONLY" = limits ]; then
  ((LIMITS_ROWS > 0)) || LIMITS_ROWS=1000000
  PEERS=0 BIG_ROWS=0
fi
XLS_ROWS=$(( ROWS < 60000 ? ROWS : 60000 ))
bench_need gnumeric python3-psycopg2 python3-openpyxl python3-xlsxwriter time bc postgresql

export PG_DURABLE=1
bench_start_pg
DSN="host=$TEST_PG_HOST port=$TEST_PG_PORT user=$TEST_PG_USER password=$TEST_PG_PASSWORD dbname=$TEST_PG_DB"

if [ "$ONLY" != limits ]; then
  echo "generating $ROWS-row .xlsx and $XLS_ROWS-row .xls ..."
  /usr/bin/python3 "$ROOT/bench/e2e_make.py" "$W/data.xlsx" "$ROWS" "$W/floor.csv"
  /usr/bin/python3 "$ROOT/bench/e2e_make.py" "$W/small.xlsx" "$XLS_ROWS" "$W/small.csv"
  ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$W/small.xlsx" "$W/data.xls" 2>/dev/null
fi
if ((BIG_ROWS > 0)); then
  echo "generating $BIG_ROWS-row .xlsx ..."
  /usr/bin/python3 "$ROOT/bench/e2e_make.py" "$W/big.xlsx" "$BIG_ROWS" "$W/big.csv"
fi

make_table() {
  "${PSQL[@]}" -c "drop table if exists $1; create table $1 (id integer primary key, name text, city text,
    born date, seen_at timestamp, amount numeric(12,2), ratio numeric(6,4), qty integer, active boolean, note text)"
  # Every route starts from a checkpoint: the write-ahead log and dirty pages of the route before
  # (the INSERT road's above all) are not flushed during the next one's time.
  "${PSQL[@]}" -c "checkpoint" 2>/dev/null || true
}
checksum() {
  # An empty text cell arrives as '' from morvane and as NULL from a CSV: both count as empty.
  "${PSQL[@]}" -At -c "select count(*), md5(string_agg((id, name, city, born, seen_at, amount, ratio,
    qty, active, nullif(note, ''))::text, ',' order by id)) from $1"
}
session() {  # file table
  cat > "$W/$2.xlf" <<S
[Load]
ConvertType=ExcelToTable
SourceType=Excel
DestType=Table
SourceStoreType=File
SourceFile=$1
Sheet=Data
Header=-1
DestSchema=public
DestTable=$2
LoadType=0
DestFields=id***|name***|city***|born**auto detect*|seen_at**auto detect*|amount***|ratio***|qty***|active***|note***
LoadRowsType=All
ErrorsToAllow=0
S
  echo "$W/$2.xlf"
}

results=()
declare -A best_of=() median_of=() times_of=() rss_of=()
once() {  # table command...: one timed run into an emptied table; its seconds and peak RSS noted
  local table="$1"; shift
  make_table "$table"
  local t0 t1 rss
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$W/rss" "$@" >"$W/$table.out" 2>&1 || { echo "$table failed:"; tail -20 "$W/$table.out"; }
  t1=$(date +%s.%N)
  rss=$(tail -1 "$W/rss")
  ((rss > ${rss_of[$table]:-0})) && rss_of[$table]=$rss
  times_of[$table]+="$(echo "$t1 - $t0" | bc -l) "
}
report() {  # label rows table: min-max, median, rows/s, peak memory, checksum
  local label="$1" rows="$2" table="$3"
  local sorted; mapfile -t sorted < <(printf '%s\n' ${times_of[$table]} | sort -g)
  local lo="${sorted[0]}" hi="${sorted[-1]}" med="${sorted[$(( ${#sorted[@]} / 2 ))]}"
  best_of[$table]=$lo
  median_of[$table]=$med
  local sum; sum=$(checksum "$table")
  results+=("$(printf '%-34s %8d rows %6.2f-%6.2f s (median %6.2f) %9.0f rows/s %7.1f MB  %s' "$label" "$rows" "$lo" "$hi" \
    "$med" "$(echo "$rows / $med" | bc -l)" "$(echo "${rss_of[$table]} / 1024" | bc -l)" "$sum")")
}
measure() {  # label rows table runs command...
  local label="$1" rows="$2" table="$3" runs="$4"; shift 4
  for ((k = 0; k < runs; k++)); do once "$table" "$@"; done
  report "$label" "$rows" "$table"
}
side_by_side() {  # label rows csv workbook table-prefix: the floor and both roads, round by round
  # Round-robin, so that a slower spell of the machine or its disk falls on every route alike.
  local label="$1" rows="$2" csv="$3" book="$4" t="$5"
  local insert_session copy_session
  insert_session=$(session "$book" "${t}_insert")
  copy_session=$(session "$book" "${t}_copy")
  for ((k = 0; k < REPEAT; k++)); do
    once "${t}_floor" "${PSQL[@]}" -c "\\copy ${t}_floor from '$csv' with (format csv, header true)"
    once "${t}_insert" env MORVANE_TABLE_ROAD=insert "$MORVANE" "session=$insert_session" "logfile=$W/${t}_insert.log" "${LOGON[@]}"
    once "${t}_copy" "$MORVANE" "session=$copy_session" "logfile=$W/${t}_copy.log" "${LOGON[@]}"
  done
  report "psql \\copy from CSV ($label floor)" "$rows" "${t}_floor"
  report "morvane $label INSERT road" "$rows" "${t}_insert"
  report "morvane $label COPY road" "$rows" "${t}_copy"
}
against() {  # label table-prefix: medians, the fastest runs, and the median of the rounds' own ratios
  local f=($(printf '%s ' ${times_of[${2}_floor]})) c=($(printf '%s ' ${times_of[${2}_copy]})) r=()
  for ((k = 0; k < ${#f[@]}; k++)); do r+=("$(echo "${c[$k]} / ${f[$k]}" | bc -l)"); done
  local rounds; rounds=$(printf '%s\n' "${r[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  printf '%-22s INSERT road %4.2fx the floor (best %4.2fx), COPY road %4.2fx (best %4.2fx, rounds %4.2fx)   [medians; best = fastest runs; rounds = median of each round'"'"'s ratio]\n' "$1" \
    "$(echo "${median_of[${2}_insert]} / ${median_of[${2}_floor]}" | bc -l)" "$(echo "${best_of[${2}_insert]} / ${best_of[${2}_floor]}" | bc -l)" \
    "$(echo "${median_of[${2}_copy]} / ${median_of[${2}_floor]}" | bc -l)" "$(echo "${best_of[${2}_copy]} / ${best_of[${2}_floor]}" | bc -l)" "$rounds"
}

# The memory and error-limit runs: one workbook, each road and limit in turn, round by round.
limits() {
  local rows="$1" book="$W/limits.xlsx"
  echo "generating $rows-row .xlsx with inline strings ..."
  /usr/bin/python3 "$ROOT/bench/e2e_inline.py" "$book" "$rows"
  limits_table() {
    "${PSQL[@]}" -c "drop table if exists $1; create table $1 (a integer, b bigint, c double precision, d text, e text,
      f integer, g double precision, h text, i integer, j text)"
    "${PSQL[@]}" -c "checkpoint" 2>/dev/null || true
  }
  limits_session() {  # name errors-to-allow (empty: the key left out) [more lines]
    {
      printf '[Load]\nConvertType=ExcelToTable\nSourceType=Excel\nDestType=Table\nSourceFile=%s\nSheet=Data\nHeader=-1\n' "$book"
      printf 'DestSchema=public\nDestTable=%s\nLoadType=0\n' "$1"
      [ -n "$2" ] && printf 'ErrorsToAllow=%s\n' "$2"
      [ -n "${3:-}" ] && printf '%s\n' "$3"
    } >"$W/$1.xlf"
    echo "$W/$1.xlf"
  }
  declare -A secs=() peak=() stored=()
  local runs=(copy_0 copy_1 copy_50 insert_0 insert_1 insert_50 copy_rows10 insert_rows10)
  for ((k = 0; k < REPEAT; k++)); do
    for run in "${runs[@]}"; do
      local road="${run%%_*}" limit="${run#*_}" more="" errors
      errors="$limit"
      [ "$limit" = 50 ] && errors=""                 # the default: no key
      [ "$limit" = rows10 ] && errors="" more=$'LoadRowsType=Part\nSkipRows=0\nLoadRows=10'
      limits_table "l_$run"
      local session; session=$(limits_session "l_$run" "$errors" "$more")
      local env=(); [ "$road" = insert ] && env=(MORVANE_TABLE_ROAD=insert)
      local t0 t1 rss
      t0=$(date +%s.%N)
      env "${env[@]}" /usr/bin/time -f "%M" -o "$W/rss" "$MORVANE" "session=$session" "${LOGON[@]}" >"$W/l_$run.out" 2>&1 \
        || { echo "$run failed:"; tail -5 "$W/l_$run.out"; }
      t1=$(date +%s.%N)
      rss=$(tail -1 "$W/rss")
      ((rss > ${peak[$run]:-0})) && peak[$run]=$rss
      secs[$run]+="$(echo "$t1 - $t0" | bc -l) "
      stored[$run]=$("${PSQL[@]}" -At -c "select count(*) from l_$run")
    done
  done
  median() { printf '%s\n' $1 | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }
  declare -A med=()
  echo
  echo "memory and error limit: $rows rows x 10 columns (4 of inline strings), median of $REPEAT, peak of all"
  for run in "${runs[@]}"; do
    med[$run]=$(median "${secs[$run]}")
    printf '  %-14s %8.2f s %8.1f MB  %8d rows stored\n' "$run" "${med[$run]}" "$(echo "${peak[$run]} / 1024" | bc -l)" "${stored[$run]}"
  done
  local worst=0 run
  for run in "${runs[@]}"; do ((peak[$run] > worst)) && worst=${peak[$run]}; done
  printf 'target: peak under 250 MB on every run, whatever LoadRows says       %7.1f MB (the largest)\n' "$(echo "$worst / 1024" | bc -l)"
  for road in copy insert; do
    printf 'target: the default limit within 1.2x of ErrorsToAllow=0 (%-6s road)  %7.2fx\n' "$road" \
      "$(echo "${med[${road}_50]} / ${med[${road}_0]}" | bc -l)"
  done
  printf 'target: ErrorsToAllow=1 never slower than the INSERT road (COPY/INSERT) %7.2fx\n' \
    "$(echo "${med[copy_1]} / ${med[insert_1]}" | bc -l)"
}
if ((LIMITS_ROWS > 0)); then
  limits "$LIMITS_ROWS"
fi
[ "$ONLY" = limits ] && exit 0

side_by_side ".xlsx" "$ROWS" "$W/floor.csv" "$W/data.xlsx" t_xlsx
side_by_side ".xls (BIFF8)" "$XLS_ROWS" "$W/small.csv" "$W/data.xls" t_xls
if ((BIG_ROWS > 0)); then
  side_by_side "big .xlsx" "$BIG_ROWS" "$W/big.csv" "$W/big.xlsx" t_big
fi
if ((PEERS)); then
  measure "ssconvert + \\copy" "$ROWS" t_ssconvert 1 bash -c \
    "ssconvert '$W/data.xlsx' '$W/ss.csv' 2>/dev/null && $(printf '%q ' "${PSQL[@]}") -c \"\\\\copy t_ssconvert from '$W/ss.csv' with (format csv, header true)\""
  measure "openpyxl read-only + COPY" "$ROWS" t_openpyxl 1 /usr/bin/python3 "$ROOT/bench/e2e_openpyxl.py" "$W/data.xlsx" "$DSN" t_openpyxl
  measure "ssconvert .xls + \\copy" "$XLS_ROWS" t_ssconvert_xls 1 bash -c \
    "ssconvert '$W/data.xls' '$W/ssx.csv' 2>/dev/null && $(printf '%q ' "${PSQL[@]}") -c \"\\\\copy t_ssconvert_xls from '$W/ssx.csv' with (format csv, header true)\""
fi

echo
printf '%s\n' "${results[@]}"
echo
echo "checksums of the routes of one workbook must agree (.xlsx, .xls, big .xlsx)."
against ".xlsx ($ROWS rows)" t_xlsx
against ".xls ($XLS_ROWS rows)" t_xls
((BIG_ROWS > 0)) && against ".xlsx ($BIG_ROWS rows)" t_big
echo "targets: the COPY road at most 1.2x the floor; peak memory under 250 MB at 1,000,000 rows"
if ((PEERS)); then
  fastest=$(printf '%s\n' "${median_of[t_ssconvert]}" "${median_of[t_openpyxl]}" | sort -g | head -1)
  printf 'morvane .xlsx (COPY road): %.1fx faster than the fastest other spreadsheet route; .xls: %.1fx faster than ssconvert .xls + \\copy\n' \
    "$(echo "$fastest / ${median_of[t_xlsx_copy]}" | bc -l)" "$(echo "${median_of[t_ssconvert_xls]} / ${median_of[t_xls_copy]}" | bc -l)"
fi
tail -3 "$W/t_xlsx_copy.log" | tr -d '\r'
