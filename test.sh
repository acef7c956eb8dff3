#!/bin/bash
# Installs what is missing, builds, runs every test against a throwaway PostgreSQL cluster.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
install_packages build run test sanitize
# The tree may have been configured without the tests by run.sh; a test build has the
# recovery tests' kill points compiled in.
build_tree "$BUILD" -DKELVORA_TESTS=ON -DKELVORA_KILL_POINTS=ON

PGTEST="$BUILD/pgtest"
trap 'cluster_stop "$PGTEST/data"' EXIT
throwaway_cluster "$PGTEST"
# Templates that each test copies: the bare schema, a new installation, and the demo.
db_create kelvora_empty bare
db_create kelvora_install
db_create kelvora_demo demo
export KELVORA_TEST_DB=1

# The sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer): the unit, db,
# device and end-to-end tests again, and each fuzz target for a few seconds. It runs with the
# whole suite, or when KELVORA_SANITIZE=1; KELVORA_SANITIZE=0 leaves it out. It is built while
# the first run of the tests waits on the database.
SANITIZE="${KELVORA_SANITIZE:-$([ $# -eq 0 ] && echo 1 || echo 0)}"
if [ "$SANITIZE" = 1 ]; then
    SAN="${KELVORA_SANITIZE_DIR:-$BUILD-san}"
    echo "Sanitizer build in $SAN (log: $BUILD/sanitize-build.log)"
    # At the lowest priority: the windows of the first run's GUI tests must not wait for it.
    (sanitize_configure "$SAN" &&
        nice -n 19 cmake --build "$SAN" -j "${KELVORA_JOBS:-$(nproc)}" --target tests_unit tests_db tests_device tests_e2e fuzz) \
        >"$BUILD/sanitize-build.log" 2>&1 &
    SAN_BUILD=$!
fi

cd "$BUILD"
status=0
ctest --output-on-failure -j "${KELVORA_JOBS:-$(nproc)}" --timeout 600 "$@" || status=$?

if [ "$SANITIZE" = 1 ]; then
    if ! wait "$SAN_BUILD"; then
        tail -50 "$BUILD/sanitize-build.log"
        echo "The sanitizer build failed (log: $BUILD/sanitize-build.log)"
        exit 1
    fi
    [ "$status" = 0 ] || exit "$status"
    cd "$SAN"
    # These tests wait on the database far more than they compute: twice as many at a time.
    # The fault matrices run the same receipt flow hundreds of times: once, in the first
    # run, is enough; the flow's own tests run here too.
    GTEST_FILTER="${GTEST_FILTER:--*FaultMatrix.*}" \
        ctest --output-on-failure -j "$((2 * ${KELVORA_JOBS:-$(nproc)}))" --timeout 900 -L 'unit|db|device|e2e|fuzz' "$@"
fi
exit "$status"
