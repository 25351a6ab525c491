#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts PostgreSQL, sshd, a D-Bus daemon
# and an SMTP server on loopback,
# runs the whole suite through ctest and stops the services on every exit path.
# Extra arguments go to ctest (for example: -R Ini).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export BUILD_DIR

bash "$ROOT/scripts/deps.sh"
bash "$ROOT/scripts/build.sh"

# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
services_start_pg
services_start_sshd
services_start_dbus
services_start_smtp
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8

cd "$BUILD_DIR"
CTEST_LOG="$BUILD_DIR/ctest-output.log"
set +e
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}" --timeout 600 "$@" 2>&1 | tee "$CTEST_LOG"
rc=${PIPESTATUS[0]}
set -e

# In CI (or on request) more checks whose long output goes to files, shown on failure:
# the spreadsheet tests under AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz
# targets of the .xlsx reader (60 s each), and a fresh render of the window gallery (every
# image there, not blank, of its window's size).
extra() {  # name script [arguments]
  local name="$1" script="$2"
  shift 2
  local out="$BUILD_DIR/$name.log"
  echo "== $name (output in $out)"
  if ! bash "$ROOT/scripts/$script" "$@" >"$out" 2>&1; then
    tail -60 "$out"
    echo "== $name FAILED"
    rc=1
  else
    grep -E '^\[  PASSED  \]|^Done [0-9]+ runs|^ui-gallery: ' "$out" || true
  fi
}
if [ "${CI:-}" = "true" ] || [ "${MORVANE_SANITIZE:-0}" = "1" ]; then extra sanitize sanitize.sh; fi
if [ "${CI:-}" = "true" ] || [ "${MORVANE_FUZZ:-0}" = "1" ]; then extra fuzz fuzz.sh; fi
if [ "${CI:-}" = "true" ] || [ "${MORVANE_GALLERY:-0}" = "1" ]; then extra gallery gallery.sh --check; fi

# The suite's closing lines once more, last.
grep -E '^[0-9]+% tests passed|^Total Test time' "$CTEST_LOG" || true
exit "$rc"
