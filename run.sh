#!/bin/bash
# Installs what is missing, builds, starts the private cluster with the demo database, runs Kelvora.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
install_packages build run
# The program with the simulated devices and the update server, configured without the
# tests: they and their packages are test.sh's.
if [ ! -x "$BUILD/kelvora" ]; then
    echo "First build of Kelvora in $BUILD with ${KELVORA_JOBS:-$(nproc)} parallel jobs (KELVORA_JOBS sets the number):"
    echo "the program, its library, the simulated devices and the update server, about 220 C++ files."
    echo "It takes roughly 15 to 30 minutes on two cores, 5 to 10 on eight; later runs rebuild only what changed."
fi
build_tree "$BUILD" -DKELVORA_TESTS=OFF -DKELVORA_SIMULATORS=ON -DKELVORA_KILL_POINTS=OFF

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
echo "Demo database: PostgreSQL on port $PORT (chosen at random on first use, kept in $STATE/port),"
echo "socket folder $STATE/sock. Its texts are CP852 bytes in a WIN1250 database; psql shows their"
echo "letters right in a UTF-8 terminal when its output passes through iconv:"
echo "  PGCLIENTENCODING=WIN1250 PSQL_PAGER='iconv -f CP852 -t UTF-8 | less -SFX' psql -P pager=always -h $STATE/sock -p $PORT -U tovik kasa"

export PGHOST="$STATE/sock" PGPORT="$PORT" PGUSER=postgres PGDATABASE=postgres
if ! psql -Atqc "select 1 from pg_database where datname='kasa'" | grep -q 1; then
    db_create kasa demo
fi

# The program connects as its own role to the demo database.
export PGDATABASE=kasa PGUSER=tovik
exec "$BUILD/kelvora" "$@"
