#!/usr/bin/env bash
# Runs the SSH tunnel tests (platform tunnel and tunnel logons) under valgrind against the
# test services: no memory error, no lost block, every thread, socket and channel closed.
# Needs a build in ./build (BUILD_DIR overrides) and valgrind.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
services_start_pg
services_start_sshd
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 MORVANE_TEST_DATA="$ROOT/tests/data"
cd "$ROOT/tests"
vg=(valgrind --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite --error-exitcode=9)
"${vg[@]}" "$BUILD_DIR/tests/test_platform_serial" --gtest_filter='SshTunnel.*'
"${vg[@]}" "$BUILD_DIR/tests/test_dataaccess_serial" --gtest_filter='TunnelLogon.*'
