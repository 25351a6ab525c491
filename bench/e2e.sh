#!/usr/bin/env bash
# End-to-end import benchmark. Generates a 100,000 x 10 .xlsx and a 60,000-row BIFF8 .xls of
# the same shape, starts a throwaway PostgreSQL with default durability and, side by side,
# times loading them: morvane; psql \copy of a CSV of the same rows (the floor); ssconvert to
# CSV + \copy; openpyxl read-only + psycopg2 COPY. Every route must load the same data (a
# checksum over all columns). Prints wall time, rows/s and peak RSS per route.
#   bash bench/e2e.sh [rows]        (needs a built ./build/morvane)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
ROWS="${1:-100000}"
XLS_ROWS=$(( ROWS < 60000 ? ROWS : 60000 ))
MORVANE="$BUILD_DIR/morvane"
[ -x "$MORVANE" ] || bash "$ROOT/scripts/build.sh"

need=()
for p in gnumeric python3-psycopg2 python3-openpyxl python3-xlsxwriter time bc postgresql; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

export PG_DURABLE=1
# shellcheck source=../scripts/services.sh
source "$ROOT/scripts/services.sh"
services_start_pg
W="$SERVICES_DIR/bench"
mkdir -p "$W"
export PGPASSWORD="$TEST_PG_PASSWORD"
PSQL=(psql -X -q -h "$TEST_PG_HOST" -p "$TEST_PG_PORT" -U "$TEST_PG_USER" -d "$TEST_PG_DB" -v ON_ERROR_STOP=1)
DSN="host=$TEST_PG_HOST port=$TEST_PG_PORT user=$TEST_PG_USER password=$TEST_PG_PASSWORD dbname=$TEST_PG_DB"

echo "generating $ROWS-row .xlsx and $XLS_ROWS-row .xls ..."
/usr/bin/python3 "$ROOT/bench/e2e_make.py" "$W/data.xlsx" "$ROWS"
/usr/bin/python3 "$ROOT/bench/e2e_make.py" "$W/small.xlsx" "$XLS_ROWS"
ssconvert --export-type=Gnumeric_Excel:excel_biff8 "$W/small.xlsx" "$W/data.xls" 2>/dev/null
ssconvert "$W/data.xlsx" "$W/floor.csv" 2>/dev/null

make_table() {
  "${PSQL[@]}" -c "drop table if exists $1; create table $1 (id integer primary key, name text, city text,
    born date, seen_at timestamp, amount numeric(12,2), ratio numeric(6,4), qty integer, active boolean, note text)"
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
declare -A secs_of=()
measure() {  # label rows table command...
  local label="$1" rows="$2" table="$3"; shift 3
  make_table "$table"
  local t0 t1 rss
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$W/rss" "$@" >"$W/$table.out" 2>&1 || { echo "$label failed:"; tail -20 "$W/$table.out"; }
  t1=$(date +%s.%N)
  rss=$(tail -1 "$W/rss")
  local secs; secs=$(echo "$t1 - $t0" | bc -l)
  secs_of[$table]=$secs
  local sum; sum=$(checksum "$table")
  results+=("$(printf '%-34s %8d rows %8.2f s %10.0f rows/s %8.1f MB  %s' "$label" "$rows" "$secs" \
    "$(echo "$rows / $secs" | bc -l)" "$(echo "$rss / 1024" | bc -l)" "$sum")")
}

LOGON=("postgres_server=$TEST_PG_HOST" "postgres_port=$TEST_PG_PORT" "postgres_database=$TEST_PG_DB"
       "postgres_username=$TEST_PG_USER" "postgres_password=$TEST_PG_PASSWORD")
measure "morvane .xlsx" "$ROWS" t_morvane_xlsx "$MORVANE" "session=$(session "$W/data.xlsx" t_morvane_xlsx)" \
  "logfile=$W/xlsx.log" "${LOGON[@]}"
measure "psql \\copy from CSV (floor)" "$ROWS" t_copy \
  "${PSQL[@]}" -c "\\copy t_copy from '$W/floor.csv' with (format csv, header true)"
measure "ssconvert + \\copy" "$ROWS" t_ssconvert bash -c \
  "ssconvert '$W/data.xlsx' '$W/ss.csv' 2>/dev/null && $(printf '%q ' "${PSQL[@]}") -c \"\\\\copy t_ssconvert from '$W/ss.csv' with (format csv, header true)\""
measure "openpyxl read-only + COPY" "$ROWS" t_openpyxl /usr/bin/python3 "$ROOT/bench/e2e_openpyxl.py" "$W/data.xlsx" "$DSN" t_openpyxl
measure "morvane .xls (BIFF8)" "$XLS_ROWS" t_morvane_xls "$MORVANE" "session=$(session "$W/data.xls" t_morvane_xls)" \
  "logfile=$W/xls.log" "${LOGON[@]}"
measure "ssconvert .xls + \\copy" "$XLS_ROWS" t_ssconvert_xls bash -c \
  "ssconvert '$W/data.xls' '$W/ssx.csv' 2>/dev/null && $(printf '%q ' "${PSQL[@]}") -c \"\\\\copy t_ssconvert_xls from '$W/ssx.csv' with (format csv, header true)\""

echo
printf '%s\n' "${results[@]}"
echo
echo "checksums of the .xlsx routes must agree, and those of the two .xls routes."
fastest=$(printf '%s\n' "${secs_of[t_ssconvert]}" "${secs_of[t_openpyxl]}" | sort -g | head -1)
printf 'morvane .xlsx: %.1fx faster than the fastest other spreadsheet route (target at least 5x); %.1fx the \\copy floor (target at most 3x)\n' \
  "$(echo "$fastest / ${secs_of[t_morvane_xlsx]}" | bc -l)" "$(echo "${secs_of[t_morvane_xlsx]} / ${secs_of[t_copy]}" | bc -l)"
printf 'morvane .xls:  %.1fx faster than ssconvert .xls + \\copy\n' "$(echo "${secs_of[t_ssconvert_xls]} / ${secs_of[t_morvane_xls]}" | bc -l)"
tail -3 "$W/xlsx.log" | tr -d '\r'
