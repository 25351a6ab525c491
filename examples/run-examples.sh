#!/usr/bin/env bash
# Imports examples/orders.xlsx into the table public.orders of the database described by
# TEST_PG_* (scripts/services.sh), then shows the first rows, the run log and the bad-row file.
set -uo pipefail
MORVANE="${1:?usage: run-examples.sh <path of morvane>}"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(dirname "$HERE")"
OUT="$(mktemp -d /tmp/morvane-example.XXXXXX)"
trap 'rm -rf "$OUT"' EXIT

export PGPASSWORD="$TEST_PG_PASSWORD"
PSQL=(psql -X -q -h "$TEST_PG_HOST" -p "$TEST_PG_PORT" -U "$TEST_PG_USER" -d "$TEST_PG_DB")
"${PSQL[@]}" -v ON_ERROR_STOP=1 -f "$HERE/orders.sql"

# The workbook and the session go to a scratch folder, so the bad-row file lands there too.
cp "$HERE/orders.xlsx" "$HERE/orders.xlf" "$OUT/"
sed -i "s|^SourceFile=.*|SourceFile=$OUT/orders.xlsx|" "$OUT/orders.xlf"

echo "== morvane session=orders.xlf (logon from the command line)"
cd "$ROOT"
set +e
"$MORVANE" "session=$OUT/orders.xlf" "logfile=$OUT/orders.log" \
  "postgres_server=$TEST_PG_HOST" "postgres_port=$TEST_PG_PORT" "postgres_database=$TEST_PG_DB" \
  "postgres_username=$TEST_PG_USER" "postgres_password=$TEST_PG_PASSWORD"
rc=$?
set -e
echo "== exit status $rc (0 all rows, 1 some rows rejected, 2 failed)"
echo "== run log"
tr -d '\r' < "$OUT/orders.log"
echo "== first rows of public.orders"
"${PSQL[@]}" -c "select * from public.orders order by order_id limit 12"
"${PSQL[@]}" -c "select count(*) as rows_imported, sum(quantity * unit_price) as order_value from public.orders"
if [ -f "$OUT/orders_bad.csv" ]; then
  echo "== bad-row file"
  tr -d '\r' < "$OUT/orders_bad.csv"
fi
[ "$rc" -le 1 ]
