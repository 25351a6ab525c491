#!/usr/bin/env bash
# A live check of the session watcher against the machine's real login manager (CI never runs
# it): schedules nothing, but writes tasks on lock, unlock, connect, disconnect and idle into a
# task folder of its own, runs "morvane-task --watch" on it for WATCH_SECONDS (default 60) and
# says what the tasks recorded. Lock and unlock the screen (or "loginctl lock-session",
# "loginctl unlock-session") meanwhile. First runs a task with "Start Only when user logged on"
# once, which starts only while this user has a session in "loginctl list-sessions". Says
# plainly when there is no login manager.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
RUNNER="$BUILD_DIR/morvane-task"
[ -x "$RUNNER" ] || { echo "live-logind-check: build first ($RUNNER is missing)" >&2; exit 2; }
if ! busctl --system status org.freedesktop.login1 >/dev/null 2>&1; then
  echo "live-logind-check: there is no login manager (systemd-logind, org.freedesktop.login1) on the system" \
       "bus of this machine; nothing to check. The tests use a stand-in of it instead." >&2
  exit 2
fi
dir="$(mktemp -d /tmp/morvane-logind.XXXXXX)"
watcher=""
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir -p "$dir/tasks"
for kind in 5:idle 8:connect 9:disconnect 10:lock 11:unlock; do
  type="${kind%%:*}" name="${kind##*:}"
  cat >"$dir/tasks/$name.job" <<JOB
[Task]
Enabled=1
[Action1]
Type=0
Path="/bin/sh"
Arguments="-c \\"date '+%T $name' >> '$dir/events.log'\\""
[Trigger1]
Type=$type
Enabled=1
JOB
done
echo "live-logind-check: sessions now:" >&2
loginctl list-sessions --no-legend >&2 || true
cat >"$dir/logged-on.job" <<JOB
[Task]
Enabled=1
AllowDemandStart=1
NeedLogon=1
[Action1]
Type=0
Path="/bin/true"
JOB
echo "== \"Start Only when user logged on\" run now ($(id -un) has $(loginctl list-sessions --no-legend 2>/dev/null |
  awk -v u="$(id -un)" '$3 == u' | wc -l) session(s)):" >&2
"$RUNNER" "$dir/logged-on.job" 0 || true
"$RUNNER" --watch "$dir/tasks" 2>"$dir/watch.log" &
watcher=$!
echo "live-logind-check: watching for ${WATCH_SECONDS:-60} s; lock and unlock the screen now" >&2
sleep "${WATCH_SECONDS:-60}"
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
watcher=""
echo "== the watcher said:" >&2
cat "$dir/watch.log" >&2
echo "== the tasks ran:" >&2
cat "$dir/events.log" 2>/dev/null >&2 || echo "(none)" >&2
