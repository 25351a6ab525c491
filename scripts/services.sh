#!/usr/bin/env bash
# Throwaway test services on loopback, sourced by the test and run scripts:
#   services_start_pg    PostgreSQL in a temp folder on a free port (TEST_PG_* exported)
#   services_start_sshd  sshd with its own config and host key on a free port (TEST_SSH_* exported)
#   services_start_dbus  a D-Bus daemon of its own on a private socket (TEST_DBUS_ADDRESS exported;
#                        TEST_DBUS_CONFIG, its configuration, for a test that runs a daemon of
#                        its own with --address, to end and start again)
#   services_start_smtp  an SMTP server (aiosmtpd) on a free port that keeps every message it
#                        receives in a Maildir (TEST_SMTP_HOST/PORT/MAILDIR exported)
#   services_stop        stops them by pid and removes their folders (installed as EXIT trap)

SERVICES_DIR=""
PG_BIN=""
PG_DATA=""
SSHD_PID_FILE=""
DBUS_PID=""
SMTP_PID=""

# A port the kernel calls free now. It is let go before the server binds it, and any
# connection or port-0 bind of the machine (another test run's) may take it meanwhile:
# PostgreSQL and sshd, which cannot be started on port 0, start again on another port when
# theirs was taken; the SMTP server binds port 0 itself.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}
SERVICE_PORT_TRIES=5

as_postgres() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

services_init() {
  if [ -z "$SERVICES_DIR" ]; then
    SERVICES_DIR="$(mktemp -d /tmp/morvane-services.XXXXXX)"
    chmod 755 "$SERVICES_DIR"
    trap services_stop EXIT
    trap 'exit 130' INT TERM
  fi
}

services_start_pg() {
  services_init
  PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -x "$PG_BIN/initdb" ] || { echo "services: PostgreSQL server binaries not found" >&2; return 1; }
  local port=""
  PG_DATA="$SERVICES_DIR/pg"
  mkdir -p "$PG_DATA"
  [ "$(id -u)" = 0 ] && chown postgres:postgres "$PG_DATA"
  local pw="morvane_pw_$RANDOM$RANDOM"
  as_postgres "$PG_BIN/initdb" -D "$PG_DATA/data" -U postgres -E UTF8 --locale=C.UTF-8 \
      --auth-local=trust --auth-host=scram-sha-256 >"$SERVICES_DIR/initdb.log" 2>&1 \
    || { cat "$SERVICES_DIR/initdb.log" >&2; return 1; }
  # Tests trade durability for speed; PG_DURABLE=1 (benchmarks) keeps the server's defaults.
  local fast="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  [ "${PG_DURABLE:-0}" = 1 ] && fast=""
  local try
  for try in $(seq 1 "$SERVICE_PORT_TRIES"); do
    port="$(free_port)"
    rm -f "$PG_DATA/server.log"
    as_postgres "$PG_BIN/pg_ctl" -D "$PG_DATA/data" -l "$PG_DATA/server.log" -w -t 60 start \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $PG_DATA -c timezone=UTC $fast" \
        >/dev/null 2>"$SERVICES_DIR/pg_ctl.log" && break
    grep -qi "address already in use" "$PG_DATA/server.log" 2>/dev/null && [ "$try" -lt "$SERVICE_PORT_TRIES" ] \
      || { cat "$SERVICES_DIR/pg_ctl.log" "$PG_DATA/server.log" >&2; return 1; }
    echo "services: port $port was taken before PostgreSQL bound it; another one" >&2
  done
  local psql=(as_postgres psql -X -q -v ON_ERROR_STOP=1 -h "$PG_DATA" -p "$port" -U postgres -d postgres)
  "${psql[@]}" -c "create role morvane_test login superuser password '$pw'"
  "${psql[@]}" -c "create database morvane_test owner morvane_test encoding 'UTF8' template template0"
  export TEST_PG_HOST=127.0.0.1 TEST_PG_PORT="$port" TEST_PG_USER=morvane_test \
         TEST_PG_PASSWORD="$pw" TEST_PG_DB=morvane_test TEST_PG_SOCKET_DIR="$PG_DATA"
  echo "services: PostgreSQL on 127.0.0.1:$port" >&2
}

services_start_sshd() {
  services_init
  [ "$(id -u)" = 0 ] || { echo "services: sshd needs root (test user, privilege separation); skipped" >&2; return 0; }
  # One fixed test account: several test runs may share the machine at once. Only our own
  # sshd (loopback, AllowUsers) accepts it.
  local user=morvanessh pw="morvane-ssh-test" port="" dir="$SERVICES_DIR/sshd"
  mkdir -p "$dir" /run/sshd
  chmod 755 /run/sshd
  id "$user" >/dev/null 2>&1 || useradd -m -s /bin/sh "$user" 2>/dev/null || id "$user" >/dev/null
  echo "$user:$pw" | chpasswd 2>/dev/null || { sleep 1; echo "$user:$pw" | chpasswd; }
  ssh-keygen -q -t ed25519 -N '' -f "$dir/host_ed25519" >/dev/null
  SSHD_PID_FILE="$dir/sshd.pid"
  local try
  for try in $(seq 1 "$SERVICE_PORT_TRIES"); do
    port="$(free_port)"
    cat >"$dir/sshd_config" <<CFG
Port $port
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519
PidFile $dir/sshd.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
PermitRootLogin no
AllowUsers $user
AllowTcpForwarding local
GatewayPorts no
X11Forwarding no
PrintMotd no
StrictModes no
LogLevel ERROR
CFG
    rm -f "$dir/sshd.log" "$SSHD_PID_FILE"
    /usr/sbin/sshd -f "$dir/sshd_config" -E "$dir/sshd.log" || { cat "$dir/sshd.log" >&2; return 1; }
    # sshd goes into the background first and binds then: its pid file says it listens, its
    # log that the port was taken.
    local i
    for i in $(seq 1 300); do
      [ -s "$SSHD_PID_FILE" ] && break
      grep -qi "address already in use" "$dir/sshd.log" 2>/dev/null && break
      sleep 0.1
    done
    [ -s "$SSHD_PID_FILE" ] && break
    grep -qi "address already in use" "$dir/sshd.log" 2>/dev/null && [ "$try" -lt "$SERVICE_PORT_TRIES" ] \
      || { echo "services: sshd did not start" >&2; cat "$dir/sshd.log" >&2; return 1; }
    echo "services: port $port was taken before sshd bound it; another one" >&2
  done
  export TEST_SSH_HOST=127.0.0.1 TEST_SSH_PORT="$port" TEST_SSH_USER="$user" TEST_SSH_PASSWORD="$pw" \
         TEST_SSH_PID_FILE="$SSHD_PID_FILE"
  echo "services: sshd on 127.0.0.1:$port" >&2
}

services_start_dbus() {
  services_init
  local dir="$SERVICES_DIR/dbus"
  mkdir -p "$dir"
  # A bus that anyone of this machine's test runs may own names on and call: the tests put
  # stand-ins of the login manager and of the desktop's notifications on it.
  cat >"$dir/bus.conf" <<CFG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CFG
  # Ready once it says its address, which it does after it listens (the socket file is there
  # from the bind on, and a connection before the listen is refused); a minute on a busy machine.
  dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile --print-address >"$dir/address" 2>"$dir/dbus.log" &
  DBUS_PID=$!
  local i
  for i in $(seq 1 600); do
    grep -q 'guid=' "$dir/address" 2>/dev/null && break
    kill -0 "$DBUS_PID" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'guid=' "$dir/address" 2>/dev/null || { cat "$dir/dbus.log" >&2; return 1; }
  export TEST_DBUS_ADDRESS="unix:path=$dir/bus" TEST_DBUS_CONFIG="$dir/bus.conf"
  echo "services: D-Bus daemon on $dir/bus" >&2
}

services_start_smtp() {
  services_init
  local dir="$SERVICES_DIR/smtp" port="" i
  mkdir -p "$dir/maildir/tmp" "$dir/maildir/new" "$dir/maildir/cur"
  # aiosmtpd's server on a port the kernel chooses as it binds (port 0), which it then names
  # on its first line: no other program can take the port in between. Debian's module:
  # python3 on PATH may be another build without it.
  /usr/bin/python3 -c '
import asyncio, sys
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import SMTP
async def main():
    server = await asyncio.get_running_loop().create_server(lambda: SMTP(Mailbox(sys.argv[1])), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()
asyncio.run(main())
' "$dir/maildir" >"$dir/port" 2>"$dir/smtp.log" &
  SMTP_PID=$!
  for i in $(seq 1 300); do
    [ -s "$dir/port" ] && break
    kill -0 "$SMTP_PID" 2>/dev/null || break
    sleep 0.1
  done
  port="$(head -1 "$dir/port" 2>/dev/null || true)"
  [ -n "$port" ] || { echo "services: the SMTP server did not start" >&2; cat "$dir/smtp.log" >&2; return 1; }
  export TEST_SMTP_HOST=127.0.0.1 TEST_SMTP_PORT="$port" TEST_SMTP_MAILDIR="$dir/maildir"
  echo "services: SMTP on 127.0.0.1:$port" >&2
}

services_stop() {
  local rc=$?
  local p
  for p in $DBUS_PID $SMTP_PID; do
    kill "$p" 2>/dev/null || true
    local i
    for i in $(seq 1 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$p" 2>/dev/null || true
  done
  DBUS_PID="" SMTP_PID=""
  if [ -n "$SSHD_PID_FILE" ] && [ -s "$SSHD_PID_FILE" ]; then
    kill "$(cat "$SSHD_PID_FILE")" 2>/dev/null || true
  fi
  if [ -n "$PG_DATA" ] && [ -f "$PG_DATA/data/postmaster.pid" ]; then
    local pid; pid="$(head -1 "$PG_DATA/data/postmaster.pid")"
    kill -INT "$pid" 2>/dev/null || true
    local i
    for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  if [ -n "$SERVICES_DIR" ] && [ -d "$SERVICES_DIR" ]; then rm -rf "$SERVICES_DIR"; fi
  SERVICES_DIR=""
  return $rc
}
