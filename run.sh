#!/bin/bash
# Installs what is missing, builds, starts the private cluster with the demo database, runs Kelvora.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
install_packages build run
# The program alone, configured without the tests: they and their packages are test.sh's.
KELVORA_BUILD_TARGETS="${KELVORA_BUILD_TARGETS:-kelvora dravlink}" build_tree "$BUILD" -DKELVORA_TESTS=OFF -DKELVORA_KILL_POINTS=OFF

STATE="${XDG_DATA_HOME:-$HOME/.local/share}/kelvora"
mkdir -p "$STATE"
if [ "$(id -u)" = 0 ]; then
    # The cluster runs as "postgres", which must be able to reach its folder.
    d="$STATE"
    while [ "$d" != "/" ]; do chmod o+x "$d" 2>/dev/null || true; d="$(dirname "$d")"; done
fi
if [ ! -f "$STATE/data/PG_VERSION" ]; then
    rm -rf "$STATE/data" "$STATE/sock"
    cluster_init "$STATE/data" "$STATE/sock"
    free_port > "$STATE/port"
fi
PORT="$(cat "$STATE/port")"
if ! pg_as_owner "$PG_BIN/pg_ctl" -D "$STATE/data" status >/dev/null 2>&1; then
    cluster_start "$STATE/data" "$STATE/sock" "$PORT" "$STATE/server.log"
fi

export PGHOST="$STATE/sock" PGPORT="$PORT" PGUSER=postgres PGDATABASE=postgres
if ! psql -Atqc "select 1 from pg_database where datname='kasa'" | grep -q 1; then
    db_create kasa demo
fi

# The program connects as its own role to the demo database.
export PGDATABASE=kasa PGUSER=tovik
exec "$BUILD/kelvora" "$@"
