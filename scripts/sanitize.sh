#!/usr/bin/env bash
# Builds the spreadsheet tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# ./build-asan (SANITIZE_BUILD_DIR overrides) and runs them. Extra arguments go to the test
# program (for example: --gtest_filter='XLSCellMMU.*').
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${SANITIZE_BUILD_DIR:-$ROOT/build-asan}"
JOBS="${JOBS:-$(nproc)}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVANE_SANITIZE=ON \
        -DMORVANE_BUILD_UI=OFF >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$JOBS" --target test_spreadsheet
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export MORVANE_TEST_DATA="$ROOT/tests/data"
export QT_QPA_PLATFORM=offscreen
cd "$ROOT/tests"
"$BUILD_DIR/tests/test_spreadsheet" "$@"
