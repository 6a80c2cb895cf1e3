#!/usr/bin/env bash
# A private PostgreSQL server for the tests and benchmarks, and for trying the control
# against a server by hand.
#
#   pg-test-server.sh start [file.sql ...]   makes a cluster in a new temporary folder,
#       starts it on 127.0.0.1 and a free port, loads the SQL files (the tests' data
#       when none is given) and prints the connection as shell assignments, for eval.
#   pg-test-server.sh env [dir]              prints them again for a running server.
#   pg-test-server.sh stop [dir]             stops the server and removes its folder.
#
# The folder is $GRIDPICK_PG_DIR when no dir is given. The server listens on the
# loopback address only; its socket stays inside the folder. Run as root, the server runs
# as the `postgres` user (it refuses root). The login role is an ordinary owner of the
# fixture's tables with a password made for this run; nothing outside the folder is
# written, and a start that fails removes what it made.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

die() { echo "pg-test-server: $*" >&2; exit 1; }

bindir() {
  local d
  if command -v pg_config >/dev/null 2>&1; then
    d=$(pg_config --bindir 2>/dev/null || true)
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  fi
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$d/initdb" ] && { echo "$d"; return; }
  done
  die "no PostgreSQL server binaries (initdb) found; run scripts/deps.sh"
}

# Runs a command as the server's user: `postgres` when we are root, else ourselves.
as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

# A TCP port on 127.0.0.1 that nothing listens on now.
free_port() {
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      echo "$p"
      return
    fi
  done
  die "no free port found"
}

print_env() {
  local dir=$1
  [ -f "$dir/connection.env" ] || die "no server in '$dir'"
  cat "$dir/connection.env"
}

stop_server() {
  local dir=$1
  [ -n "$dir" ] || die "stop: no folder given and GRIDPICK_PG_DIR is not set"
  [ -d "$dir" ] || return 0
  # Only a folder this script made is removed.
  [ -f "$dir/.gridpick-pg" ] || die "stop: '$dir' is not a folder made by this script"
  local bin
  bin=$(bindir)
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
    if [ -f "$dir/data/postmaster.pid" ]; then
      local pid
      pid=$(head -n1 "$dir/data/postmaster.pid" 2>/dev/null || true)
      [[ "$pid" =~ ^[0-9]+$ ]] && kill -9 "$pid" 2>/dev/null || true
    fi
  fi
  rm -rf -- "$dir"
}

start_server() {
  local bin dir port password files=("$@")
  bin=$(bindir)
  ((${#files[@]})) || files=("$root/tests/data/customers.sql" "$root/tests/data/pg_fixture.sql")
  for f in "${files[@]}"; do [ -r "$f" ] || die "cannot read '$f'"; done

  dir=$(mktemp -d "${TMPDIR:-/tmp}/gridpick-pg.XXXXXX")
  touch "$dir/.gridpick-pg"
  # From here on a failure removes the folder (and a server already started in it).
  trap 'stop_server "$dir" >/dev/null 2>&1 || rm -rf -- "$dir"' ERR INT TERM
  chmod 700 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"

  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  local pwfile="$dir/pw"
  (umask 077; printf '%s\n' "$password" >"$pwfile")
  [ "$(id -u)" -eq 0 ] && chown postgres: "$pwfile"

  # Local (socket) connections are the postgres user's own, for loading the fixture;
  # TCP connections need the password.
  as_server "$bin/initdb" -D "$dir/data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; false; }

  local started=0
  for _ in 1 2 3 4 5; do
    port=$(free_port)
    if as_server "$bin/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c TimeZone=UTC -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  ((started)) || { cat "$dir/server.log" >&2 2>/dev/null || true; die "the server did not start"; }

  local psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres)
  as_server "${psql[@]}" -d postgres >/dev/null <<SQL
CREATE ROLE gridpick LOGIN PASSWORD '$password';
CREATE DATABASE gridpick OWNER gridpick ENCODING 'UTF8' TEMPLATE template0;
SQL
  for f in "${files[@]}"; do
    as_server "${psql[@]}" -d gridpick -c 'SET ROLE gridpick' -f - <"$f" >/dev/null
  done
  rm -f "$pwfile"

  (umask 077; cat >"$dir/connection.env" <<ENV
GRIDPICK_PG_DIR=$dir
GRIDPICK_PG_HOST=127.0.0.1
GRIDPICK_PG_PORT=$port
GRIDPICK_PG_DATABASE=gridpick
GRIDPICK_PG_USER=gridpick
GRIDPICK_PG_PASSWORD=$password
ENV
  )
  trap - ERR INT TERM
  sed 's/^/export /' "$dir/connection.env"
}

case "${1:-}" in
  start) shift; start_server "$@" ;;
  stop) stop_server "${2:-${GRIDPICK_PG_DIR:-}}" ;;
  env) print_env "${2:-${GRIDPICK_PG_DIR:-}}" | sed 's/^/export /' ;;
  *) echo "usage: $0 start [file.sql ...] | env [dir] | stop [dir]" >&2; exit 2 ;;
esac
