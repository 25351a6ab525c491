# The set-up every shell benchmark shares, sourced (not run) by bench/*.sh:
#   ROOT, BUILD_DIR (as given, else ./build) and MORVANE, its program, built when missing;
#   bench_need PACKAGE...   installs the Debian packages of the list not installed yet;
#   bench_start_pg          a throwaway PostgreSQL (scripts/services.sh, stopped at exit; set
#                           PG_DURABLE=1 first for the server's own durability), and for it the
#                           work folder W, PGPASSWORD, PSQL (psql's words, a statement's error
#                           ends the script) and LOGON (the program's logon parameters).
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
MORVANE="$BUILD_DIR/morvane"
[ -x "$MORVANE" ] || bash "$ROOT/scripts/build.sh"

bench_need() {
  local need=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
  done
  if ((${#need[@]})); then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  fi
}

bench_start_pg() {
  # shellcheck source=../scripts/services.sh
  source "$ROOT/scripts/services.sh"
  services_start_pg
  W="$SERVICES_DIR/bench"
  mkdir -p "$W"
  export PGPASSWORD="$TEST_PG_PASSWORD"
  PSQL=(psql -X -q -h "$TEST_PG_HOST" -p "$TEST_PG_PORT" -U "$TEST_PG_USER" -d "$TEST_PG_DB" -v ON_ERROR_STOP=1)
  LOGON=("postgres_server=$TEST_PG_HOST" "postgres_port=$TEST_PG_PORT" "postgres_database=$TEST_PG_DB"
         "postgres_username=$TEST_PG_USER" "postgres_password=$TEST_PG_PASSWORD")
}
