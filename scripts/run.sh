#!/usr/bin/env bash
# The main job: installs what is missing, builds, starts a throwaway PostgreSQL, runs
# morvane on the examples and shows the result, then stops the server.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export BUILD_DIR

bash "$ROOT/scripts/deps.sh"
# Only what this job runs: the program and the window library it loads (the test suites,
# tools and benchmarks are built by the test command).
bash "$ROOT/scripts/build.sh" --target morvane

# shellcheck source=services.sh
source "$ROOT/scripts/services.sh"
services_start_pg

"$BUILD_DIR/morvane" --version
if [ -x "$ROOT/examples/run-examples.sh" ]; then
  bash "$ROOT/examples/run-examples.sh" "$BUILD_DIR/morvane"
fi
