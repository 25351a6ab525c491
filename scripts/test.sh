#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts PostgreSQL and sshd on loopback,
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
export QT_QPA_PLATFORM=offscreen
export LC_ALL=C.UTF-8

cd "$BUILD_DIR"
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}" --timeout 600 "$@"

# One sanitizer configuration in CI (or on request): the spreadsheet tests under
# AddressSanitizer and UndefinedBehaviorSanitizer.
if [ "${CI:-}" = "true" ] || [ "${MORVANE_SANITIZE:-0}" = "1" ]; then
  bash "$ROOT/scripts/sanitize.sh"
fi

# The fuzz targets of the .xlsx reader, 60 s each, in CI (or on request).
if [ "${CI:-}" = "true" ] || [ "${MORVANE_FUZZ:-0}" = "1" ]; then
  bash "$ROOT/scripts/fuzz.sh"
fi
