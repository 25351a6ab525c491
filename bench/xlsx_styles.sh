#!/usr/bin/env bash
# Reading an .xlsx with many named cell styles (bench/xlsx_styles.cpp) beside gnumeric's
# ssconvert, which is installed for it here.
#
#   bash bench/xlsx_styles.sh [styles]     (default 64000)
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_need gnumeric
cmake --build "$BUILD_DIR" --target xlsx_styles >/dev/null
W="$(mktemp -d)"
trap 'rm -rf "$W"' EXIT
"$BUILD_DIR/bench/xlsx_styles" "$W" "${1:-64000}"
