#!/bin/bash
# Runs every fuzz target (or those named) for SECONDS each, at most JOBS at a time, each in
# libFuzzer's fork mode so that a crash or a hang is counted and the run goes on; then
# prints runs, crashes, hangs and memory exhaustions per target.
#
#   scripts/fuzz-all.sh [-j JOBS] [-b BUILD_DIR] SECONDS [TARGET...]
#
# BUILD_DIR is the sanitizer build (default build-san, configured and built here when the
# targets are missing). Inputs that found something are kept in
# BUILD_DIR/fuzz/runs/<time>/<target>/; new corpus entries in BUILD_DIR/fuzz/work/<target>/corpus.
set -euo pipefail
source "$(dirname "$0")/common.sh"

JOBS=3
BUILD="$KELVORA_ROOT/build-san"
while getopts "j:b:" opt; do
    case "$opt" in
    j) JOBS="$OPTARG" ;;
    b) BUILD="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
SECONDS_EACH="${1:?usage: $0 [-j JOBS] [-b BUILD_DIR] SECONDS [TARGET...]}"
shift

if [ ! -f "$BUILD/fuzz/targets.txt" ]; then
    sanitize_configure "$BUILD"
fi
cmake --build "$BUILD" -j "${KELVORA_JOBS:-2}" --target fuzz >/dev/null
if [ $# -gt 0 ]; then
    TARGETS="$*"
else
    TARGETS="$(cat "$BUILD/fuzz/targets.txt")"
fi

for name in $TARGETS; do
    if [ ! -x "$BUILD/fuzz/fuzz_$name" ]; then
        echo "No fuzz target $name in $BUILD (options go before SECONDS)" >&2
        exit 2
    fi
done

RUN="$BUILD/fuzz/runs/$(date -u +%Y%m%d-%H%M%S)"
mkdir -p "$RUN"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$KELVORA_ROOT/scripts/sanitizers/lsan.supp"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$KELVORA_ROOT/scripts/sanitizers/ubsan.supp"
echo "$(date -u +%H:%M:%S) fuzzing $(echo $TARGETS | wc -w) targets for ${SECONDS_EACH}s each, $JOBS at a time; in $RUN"

run_one() {
    local name="$1" work="$BUILD/fuzz/work/$1"
    mkdir -p "$work/corpus" "$RUN/$name"
    echo "$(date -u +%H:%M:%S) start $name"
    "$BUILD/fuzz/fuzz_$name" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$RUN/$name/" "$work/corpus" "$KELVORA_ROOT/fuzz/corpus/$name" \
        >"$RUN/$name.log" 2>&1 || true
    echo "$(date -u +%H:%M:%S) end   $name"
}
export -f run_one
export BUILD RUN SECONDS_EACH KELVORA_ROOT
printf '%s\n' $TARGETS | xargs -P "$JOBS" -I{} bash -c 'run_one {}'

# Figures: runs from the last status line; found inputs by their artifact names.
total_found=0
printf '\n%-20s %12s %8s %8s %6s %8s\n' target runs crashes hangs ooms "cov"
for name in $TARGETS; do
    last="$(grep -E '^#[0-9]+: cov:' "$RUN/$name.log" | tail -1 || true)"
    runs="$(echo "$last" | sed -nE 's/^#([0-9]+):.*/\1/p')"
    cov="$(echo "$last" | sed -nE 's/.* cov: ([0-9]+).*/\1/p')"
    crashes=$(find "$RUN/$name" -name 'crash-*' -o -name 'leak-*' -o -name 'deadly-*' | wc -l)
    hangs=$(find "$RUN/$name" -name 'timeout-*' | wc -l)
    ooms=$(find "$RUN/$name" -name 'oom-*' | wc -l)
    total_found=$((total_found + crashes + hangs + ooms))
    printf '%-20s %12s %8s %8s %6s %8s\n' "$name" "${runs:-?}" "$crashes" "$hangs" "$ooms" "${cov:-?}"
done
echo "$(date -u +%H:%M:%S) done; logs and inputs in $RUN"
[ "$total_found" -eq 0 ]
