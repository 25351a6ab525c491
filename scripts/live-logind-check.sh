#!/usr/bin/env bash
# A live check of the session watcher against the machine's real login manager (CI never runs
# it; the tests use a stand-in of the login manager instead). It schedules nothing: it writes
# tasks into a task folder of its own and runs "morvane-task --watch" on it.
#
# 1. Logon triggers (checked, exit status 1 when wrong): tasks on "When I log on" for "Any
#    User", for the user who logs on, and for a user who never does. The sessions there are
#    when the watcher starts must start nothing. Then one new login of the user: as root the
#    check logs LOGON_USER (default: $SUDO_USER, else nobody) on itself, through systemd-run with
#    PAMName=login, as machinectl shell does; otherwise it asks you to log in as yourself over
#    ssh or on a text console within LOGON_SECONDS (default 120). That login must start the
#    "Any User" and the user's task exactly once each, and the other user's task never.
# 2. Session events (reported, not checked): tasks on lock, unlock, connect, disconnect and idle
#    watched for WATCH_SECONDS (default 60; 0 skips it); lock and unlock the screen (or
#    "loginctl lock-session", "loginctl unlock-session") meanwhile. A task with "Start Only when
#    user logged on" is run once first.
#
# Where the watcher cannot follow a login manager (no system bus, no systemd-logind or
# elogind on it) the check says so and ends with status 0: there is nothing to check.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
RUNNER="$BUILD_DIR/morvane-task"
[ -x "$RUNNER" ] || { echo "live-logind-check: build first ($RUNNER is missing)" >&2; exit 2; }
say() { echo "live-logind-check: $*" >&2; }

if ! reason="$("$RUNNER" --can-watch)"; then
  say "SKIP: the session watcher cannot follow a login manager on this machine: $reason"
  exit 0
fi

dir="$(mktemp -d /tmp/morvane-logind.XXXXXX)"
chmod 755 "$dir"
watcher=""
session_pid=""
cleanup() {
  [ -n "$watcher" ] && kill "$watcher" 2>/dev/null || true
  [ -n "$session_pid" ] && kill "$session_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT
# The logon records of this check apart from the user's own.
export XDG_RUNTIME_DIR="$dir/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# task FOLDER NAME TYPE [USER]: a task that appends "<name>" to events.log.
task() {
  mkdir -p "$1"
  cat >"$1/$2.job" <<JOB
[Task]
Enabled=1
MultipleInstances=0
[Action1]
Type=0
Path="/bin/sh"
Arguments="-c \\"echo $2 >> '$dir/events.log'\\""
[Trigger1]
Type=$3
Enabled=1
UserName="${4:-}"
JOB
}
count() { local n; n="$(grep -cx "$1" "$dir/events.log" 2>/dev/null)" || true; echo "${n:-0}"; }

if [ "$(id -u)" = 0 ]; then
  user="${LOGON_USER:-${SUDO_USER:-nobody}}"
else
  user="$(id -un)"
fi
stranger="morvane-nobody-$RANDOM"
task "$dir/logon" any 7
task "$dir/logon" mine 7 "$user"
task "$dir/logon" stranger 7 "$stranger"

say "sessions now (none of them is new):"
loginctl list-sessions --no-legend >&2 || true
"$RUNNER" --watch "$dir/logon" 2>"$dir/watch.log" &
watcher=$!
for _ in $(seq 1 100); do grep -q 'watching the sessions' "$dir/watch.log" && break; sleep 0.1; done
grep -q 'watching the sessions' "$dir/watch.log" || { cat "$dir/watch.log" >&2; say "FAIL: the watcher did not start"; exit 1; }
sleep 3
failed=0
if [ -s "$dir/events.log" ]; then
  say "FAIL: a session that was there before the watcher started a logon task:"; cat "$dir/events.log" >&2
  failed=1
fi

if [ "$(id -u)" = 0 ]; then
  say "logging $user on (systemd-run with PAMName=login, as machinectl shell does)"
  systemd-run --quiet --collect --uid="$user" -p PAMName=login -p Environment=XDG_SESSION_CLASS=user \
    -p Environment=XDG_SESSION_TYPE=tty --wait /bin/sleep 10 &
  session_pid=$!
else
  say "log in as $user now, once, over ssh (ssh $user@localhost) or on a text console; waiting ${LOGON_SECONDS:-120} s"
fi
deadline=$((SECONDS + ${LOGON_SECONDS:-120}))
while [ "$(count mine)" = 0 ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 1; done
sleep 5  # a second start, if there were one, comes within this
logons="$(grep -c "^morvane-task: logon (session .* of $user):.*/mine.job" "$dir/watch.log" || true)"
say "the watcher said:"; cat "$dir/watch.log" >&2
if [ "$(count mine)" != 1 ] || [ "$logons" != 1 ]; then
  say "FAIL: $user's login started the task of \"Specific User\" $user $(count mine) time(s) ($logons logon line(s)); once was expected"
  failed=1
fi
# Other users may log on meanwhile: "Any User" starts once per logon the watcher saw.
any_logons="$(grep -c '^morvane-task: logon (session .*/any.job' "$dir/watch.log" || true)"
if [ "$(count any)" -lt 1 ] || [ "$(count any)" != "$any_logons" ]; then
  say "FAIL: \"Any User\" ran $(count any) time(s) for $any_logons logon(s)"
  failed=1
fi
if [ "$(count stranger)" != 0 ]; then
  say "FAIL: the task of $stranger, who never logged on, ran"
  failed=1
fi
if grep '^morvane-task: logon (session' "$dir/watch.log" | sort | uniq -d | grep -q .; then
  say "FAIL: a session's logon started a task twice"
  failed=1
fi
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
watcher=""
if [ "$failed" = 0 ]; then say "logon triggers: right"; else say "logon triggers: WRONG"; fi

if [ "${WATCH_SECONDS:-60}" != 0 ]; then
  for kind in 5:idle 8:connect 9:disconnect 10:lock 11:unlock; do
    task "$dir/tasks" "${kind##*:}" "${kind%%:*}"
  done
  cat >"$dir/logged-on.job" <<JOB
[Task]
Enabled=1
AllowDemandStart=1
NeedLogon=1
[Action1]
Type=0
Path="/bin/true"
JOB
  say "\"Start Only when user logged on\" run now ($(id -un) has $(loginctl list-sessions --no-legend 2>/dev/null |
    awk -v u="$(id -un)" '$3 == u' | wc -l) session(s)):"
  "$RUNNER" "$dir/logged-on.job" 0 || true
  : >"$dir/events.log"
  "$RUNNER" --watch "$dir/tasks" 2>"$dir/watch.log" &
  watcher=$!
  say "watching for ${WATCH_SECONDS:-60} s; lock and unlock the screen now"
  sleep "${WATCH_SECONDS:-60}"
  kill "$watcher" 2>/dev/null || true
  wait "$watcher" 2>/dev/null || true
  watcher=""
  say "the watcher said:"; cat "$dir/watch.log" >&2
  say "the tasks ran:"; cat "$dir/events.log" >&2 2>/dev/null || echo "(none)" >&2
fi
exit "$failed"
