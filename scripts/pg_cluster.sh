#!/usr/bin/env bash
# Starts a private PostgreSQL cluster for the tests (temporary folder, Unix
# socket only, run as an unprivileged user) and runs the given command with
# ORVANE_TEST_PG pointing at it; the cluster is stopped and removed afterwards.
set -euo pipefail

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [[ -z "$PGBIN" ]]; then
  echo "pg_cluster: PostgreSQL server binaries not found" >&2
  exit 1
fi

DIR=$(mktemp -d /tmp/orvane-pg.XXXXXX)
AS=()
if [[ $(id -u) -eq 0 ]]; then
  chown postgres: "$DIR"
  AS=(runuser -u postgres --)
fi

stop() {
  "${AS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -m immediate -w stop >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap stop EXIT

"${AS[@]}" "$PGBIN/initdb" -D "$DIR/data" -A trust -U orvane -E UTF8 >/dev/null
"${AS[@]}" "$PGBIN/pg_ctl" -D "$DIR/data" -l "$DIR/log" -w \
  -o "-k $DIR -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null

export ORVANE_TEST_PG="postgresql:///postgres?host=$DIR&user=orvane"
"$@"
