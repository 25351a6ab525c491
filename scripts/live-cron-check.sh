#!/usr/bin/env bash
# A live check of the crontab backend, never run by CI: installs cron, runs "cron -f" in the
# foreground (its pid kept and stopped on exit), forces the crontab backend for a home of its
# own, and lets task_live_check schedule a task due at the next minute. The user's crontab is
# changed only inside the marked block, and is compared before and after.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
if ! command -v cron >/dev/null; then
  SUDO=""; [ "$(id -u)" != 0 ] && SUDO="sudo"
  $SUDO apt-get install -y -qq --no-install-recommends cron >/dev/null
fi
bash "$ROOT/scripts/build.sh" --target task_live_check morvane-task >/dev/null

HOME_DIR="$(mktemp -d)"
before="$(crontab -l 2>/dev/null || true)"
cron -f &
CRON_PID=$!
cleanup() { kill "$CRON_PID" 2>/dev/null || true; wait "$CRON_PID" 2>/dev/null || true; rm -rf "$HOME_DIR"; }
trap cleanup EXIT
mkdir -p "$HOME_DIR/config/Morvane"
printf '[Tasks]\nBackend=crontab\n' > "$HOME_DIR/config/Morvane/config.ini"
XDG_CONFIG_HOME="$HOME_DIR/config" MORVANE_LIVE_TIMERS=1 \
  "$BUILD_DIR/tests/task_live_check" "$BUILD_DIR/morvane-task"
after="$(crontab -l 2>/dev/null || true)"
if [ "$before" != "$after" ]; then
  echo "live-cron-check: the crontab differs after the check" >&2
  exit 1
fi
echo "live-cron-check: crontab unchanged outside the run"
