#!/usr/bin/env bash
# Starts a throw-away PostgreSQL server on 127.0.0.1 for the database tests and exports what they
# need to find it: ZAVE_TEST_PG_HOST, ZAVE_TEST_PG_PORT, ZAVE_TEST_PG_USER and PGPASSFILE (the
# password lives only in that owner-only file). scripts/test.sh sources this file; the server
# stops and its folder is removed when that shell exits.
#
# Safe as root on a fresh machine: the cluster is made and run by the `postgres` user in a new
# temporary folder, never in the system's own cluster. Every client call is given -w, so nothing
# ever waits for a password prompt.

zave_pg_stop() {
  if [ -n "${ZAVE_PG_DIR:-}" ] && [ -d "$ZAVE_PG_DIR" ]; then
    if [ -f "$ZAVE_PG_DIR/data/postmaster.pid" ]; then
      (cd "$ZAVE_PG_DIR" && "${ZAVE_PG_RUN[@]}" "$ZAVE_PG_BIN/pg_ctl" -D "$ZAVE_PG_DIR/data" -w -t 60 \
        -m fast stop >/dev/null 2>&1) || true
    fi
    rm -rf "$ZAVE_PG_DIR"
  fi
}

zave_pg_start() {
  ZAVE_PG_BIN=$( (ls -d /usr/lib/postgresql/*/bin 2>/dev/null || true) | sort -V | tail -n 1)
  if [ -z "$ZAVE_PG_BIN" ] || [ ! -x "$ZAVE_PG_BIN/initdb" ]; then
    echo "postgres-test-server: the PostgreSQL server is not installed (scripts/setup-debian.sh)" >&2
    return 1
  fi
  local owner
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    ZAVE_PG_RUN=(runuser -u postgres --)
  else
    owner=$(id -un)
    ZAVE_PG_RUN=()
  fi
  ZAVE_PG_DIR=$(mktemp -d /tmp/zave-pg-XXXXXX)
  trap zave_pg_stop EXIT
  chmod 700 "$ZAVE_PG_DIR"
  chown "$owner" "$ZAVE_PG_DIR"

  local password
  password=$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')
  (umask 077 && printf '%s\n' "$password" >"$ZAVE_PG_DIR/pwfile")
  chown "$owner" "$ZAVE_PG_DIR/pwfile"
  if ! (cd "$ZAVE_PG_DIR" && "${ZAVE_PG_RUN[@]}" "$ZAVE_PG_BIN/initdb" -D "$ZAVE_PG_DIR/data" \
        -U zave_test --pwfile="$ZAVE_PG_DIR/pwfile" -A scram-sha-256 -E UTF8 --locale=C \
        >"$ZAVE_PG_DIR/initdb.log" 2>&1); then
    cat "$ZAVE_PG_DIR/initdb.log" >&2
    return 1
  fi
  rm -f "$ZAVE_PG_DIR/pwfile"

  local keep_freed='glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864'

  # A free port of the loopback address; another run on the machine may hold the first choice.
  local port="" try
  for try in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      continue
    fi
    # The server's processes keep the memory they free, as README.md advises for a server on a
    # virtual machine.
    if (cd "$ZAVE_PG_DIR" && "${ZAVE_PG_RUN[@]}" env "GLIBC_TUNABLES=$keep_freed" \
          "$ZAVE_PG_BIN/pg_ctl" -D "$ZAVE_PG_DIR/data" -l "$ZAVE_PG_DIR/server.log" -w -t 60 \
          -o "-c listen_addresses=127.0.0.1 -p $port -k $ZAVE_PG_DIR -c fsync=off -c max_connections=200" \
          start >/dev/null); then
      break
    fi
    port=""
  done
  if [ -z "$port" ]; then
    echo "postgres-test-server: the server did not start" >&2
    cat "$ZAVE_PG_DIR/server.log" >&2 || true
    return 1
  fi

  (umask 077 && printf '127.0.0.1:%s:*:zave_test:%s\n' "$port" "$password" >"$ZAVE_PG_DIR/pgpass")
  export PGPASSFILE="$ZAVE_PG_DIR/pgpass"
  export ZAVE_TEST_PG_HOST=127.0.0.1
  export ZAVE_TEST_PG_PORT="$port"
  export ZAVE_TEST_PG_USER=zave_test
  if ! "$ZAVE_PG_BIN/psql" -w -X -q -h 127.0.0.1 -p "$port" -U zave_test -d postgres \
       -c 'SELECT 1' >/dev/null; then
    echo "postgres-test-server: the server does not answer" >&2
    return 1
  fi
  echo "PostgreSQL test server on 127.0.0.1:$port ($ZAVE_PG_DIR)"
}

zave_pg_start
