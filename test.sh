#!/bin/bash
# Installs what is missing, builds, runs every test against a throwaway PostgreSQL cluster.
#
# Without arguments (CI) the tests are split between two builds, each test run once: the
# plain build (GCC) runs the screens, the program end to end and the fault matrices; the
# sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer) runs the unit,
# database and device tests and each fuzz target for a few seconds. It is built while the
# first run waits on its windows and the database. KELVORA_SANITIZE=0 builds everything
# plain and runs it there; with arguments (passed to ctest) the plain build runs them alone,
# and also the sanitizer build when KELVORA_SANITIZE=1.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
SAN="${KELVORA_SANITIZE_DIR:-$BUILD-san}"
JOBS="${KELVORA_JOBS:-$(nproc)}"
SANITIZE="${KELVORA_SANITIZE:-$([ $# -eq 0 ] && echo 1 || echo 0)}"
SPLIT=0
if [ $# -eq 0 ] && [ "$SANITIZE" = 1 ]; then
    SPLIT=1
fi

# Each stage's wall time, the CPU time of everything it ran, and the test cluster's own
# CPU time (its server processes are not children of this script).
STAGES="$BUILD/stages"
mkdir -p "$BUILD"
rm -rf "$STAGES"
mkdir -p "$STAGES"
PGTEST="$BUILD/pgtest"

now() { date +%s.%N; }

cluster_cpu() {
    local pid
    pid="$(head -1 "$PGTEST/data/postmaster.pid" 2>/dev/null)" || { echo 0; return; }
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f\n", ($14 + $15 + $16 + $17) / hz }' "/proc/$pid/stat" 2>/dev/null || echo 0
}

# stage <name> <command...>: runs the command in a subshell of its own and records the times.
stage() {
    local name="$1"
    shift
    (
        set +e
        start="$(now)"
        server="$(cluster_cpu)"
        "$@"
        rc=$?
        # The children's user and system time, from the shell's own count (a builtin in
        # a pipeline would run in a new process, which counts no children).
        times >"$STAGES/.times-$name"
        cpu="$(tail -1 "$STAGES/.times-$name" | awk '{
            n = split($1 " " $2, t, " ");
            for (i = 1; i <= 2; i++) { split(t[i], p, "m"); v[i] = p[1] * 60 + p[2] }
            printf "%.1f %.1f", v[1], v[2] }')"
        echo "$name $start $(now) $cpu $server $(cluster_cpu)" >"$STAGES/$name"
        exit $rc
    )
}

report() {
    [ -n "$(ls "$STAGES" 2>/dev/null)" ] || return 0
    echo
    echo "Stage times (wall and CPU in minutes; the cluster's CPU is its server processes'):"
    printf '%-18s %8s %8s %8s %10s\n' stage wall user system cluster
    local f
    for f in packages build database tests sanitizer-build sanitizer-tests; do
        [ -f "$STAGES/$f" ] || continue
        awk '{ printf "%-18s %8.1f %8.1f %8.1f %10.1f\n", $1, ($3 - $2) / 60, $4 / 60, $5 / 60, ($7 - $6) / 60 }' "$STAGES/$f"
    done
    # The stages overlap: the whole's cluster time is the cluster's own, read before it stops.
    awk -v t0="$T0" -v t1="$(now)" -v c="$(cluster_cpu)" '{ u += $4; s += $5 }
        END { printf "%-18s %8.1f %8.1f %8.1f %10.1f\n", "whole", (t1 - t0) / 60, u / 60, s / 60, c / 60 }' "$STAGES"/*
}

T0="$(now)"
cleanup() {
    report
    cluster_stop "$PGTEST/data"
}
trap cleanup EXIT

stage packages install_packages build run test sanitize
# The tree may have been configured without the tests by run.sh; a test build has the
# recovery tests' kill points compiled in.
if [ "$SPLIT" = 1 ]; then
    KELVORA_BUILD_TARGETS="${KELVORA_BUILD_TARGETS:-tests_plain}" \
        stage build build_tree "$BUILD" -DKELVORA_TESTS=ON -DKELVORA_KILL_POINTS=ON
else
    stage build build_tree "$BUILD" -DKELVORA_TESTS=ON -DKELVORA_KILL_POINTS=ON
fi

start_database() {
    throwaway_cluster_start "$PGTEST" "$PORT"
    # Templates that each test copies: the bare schema, a new installation, and the demo.
    db_create kelvora_empty bare
    db_create kelvora_install
    db_create kelvora_demo demo
}
PORT="$(free_port)"
throwaway_cluster_env "$PGTEST" "$PORT"
stage database start_database
export KELVORA_TEST_DB=1

# ctest_checked <log> <ctest arguments...>: runs ctest; a test that was skipped fails the run.
ctest_checked() {
    local log="$1" rc=0
    shift
    ctest --output-on-failure "$@" 2>&1 | tee "$log" || rc=$?
    if grep -q "(Skipped)" "$log"; then
        echo "Tests were skipped (a missing database, simulator or tool): the run fails."
        grep "(Skipped)" "$log"
        [ "$rc" != 0 ] || rc=1
    fi
    return "$rc"
}

if [ "$SANITIZE" = 1 ]; then
    echo "Sanitizer build in $SAN (log: $BUILD/sanitize-build.log)"
    sanitizer_build() {
        sanitize_configure "$SAN" &&
            nice -n 19 cmake --build "$SAN" -j "$JOBS" --target tests_sanitized
    }
    # At the lowest priority: the windows of the first run's tests must not wait for it.
    stage sanitizer-build sanitizer_build >"$BUILD/sanitize-build.log" 2>&1 &
    SAN_BUILD=$!
fi

status=0
if [ "$SPLIT" = 1 ]; then
    (cd "$BUILD" && stage tests ctest_checked "$BUILD/ctest.log" -j "$JOBS" --timeout 600 -L 'gui|e2e|matrix') || status=$?
else
    (cd "$BUILD" && stage tests ctest_checked "$BUILD/ctest.log" -j "$JOBS" --timeout 600 "$@") || status=$?
fi

if [ "$SANITIZE" = 1 ]; then
    if ! wait "$SAN_BUILD"; then
        tail -50 "$BUILD/sanitize-build.log"
        echo "The sanitizer build failed (log: $BUILD/sanitize-build.log)"
        exit 1
    fi
    [ "$status" = 0 ] || exit "$status"
    # These tests wait on the database far more than they compute: twice as many at a time.
    # The fault matrices run the same receipt flow hundreds of times: once, in the plain
    # build, is enough; the flow's own tests run here.
    (cd "$SAN" && GTEST_FILTER="${GTEST_FILTER:--*FaultMatrix.*}" stage sanitizer-tests \
        ctest_checked "$BUILD/ctest-sanitized.log" -j "$((2 * JOBS))" --timeout 900 -L 'unit|db|device|fuzz' "$@") || status=$?
fi
exit "$status"
