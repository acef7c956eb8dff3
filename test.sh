#!/bin/bash
# Installs what is missing, builds, runs every test against a throwaway PostgreSQL cluster.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
install_packages
build_tree "$BUILD"

PGTEST="$BUILD/pgtest"
rm -rf "$PGTEST"
mkdir -p "$PGTEST"
if [ "$(id -u)" = 0 ]; then chown postgres: "$PGTEST"; fi
PORT="$(free_port)"
cluster_init "$PGTEST/data" "$PGTEST/sock"
trap 'cluster_stop "$PGTEST/data"' EXIT
cluster_start "$PGTEST/data" "$PGTEST/sock" "$PORT" "$PGTEST/server.log"

export PGHOST="$PGTEST/sock" PGPORT="$PORT" PGUSER=postgres PGDATABASE=postgres
# Templates that each test copies: the bare schema, a new installation, and the demo.
db_create kelvora_empty bare
db_create kelvora_install
db_create kelvora_demo demo
export KELVORA_TEST_DB=1

cd "$BUILD"
ctest --output-on-failure -j "${KELVORA_JOBS:-$(nproc)}" --timeout 600 "$@"
