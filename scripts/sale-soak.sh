#!/bin/bash
# A soak run of the program's memory over many sales: the built program on an X server
# of its own, driven through whole sales (order, cash payment, fiscal receipt on the
# simulated device) against a throwaway PostgreSQL cluster, its resident memory printed
# after each sale. Under heaptrack (when installed; KELVORA_SOAK_HEAPTRACK=0 runs without
# it) the live heap is read from the profile at the moment the 300th sale (the fifth part
# of a shorter run) and the last one had ended, and its growth per sale between them is
# printed against the goal of less than 0.1 kB per sale. Not a test of the suite.
#
#   scripts/sale-soak.sh [sales]      (3000 by default; the build tree is build/)
#
# It needs the program and the waiter's end-to-end tests built (kelvora, test_waiter_e2e).
set -euo pipefail
source "$(dirname "$0")/common.sh"

BUILD="${KELVORA_BUILD_DIR:-$KELVORA_ROOT/build}"
SALES="${1:-3000}"
SOAK="$BUILD/soak.$$"
trap 'cluster_stop "$SOAK/data"' EXIT
throwaway_cluster "$SOAK"
db_create kelvora_demo demo
export KELVORA_TEST_DB=1 KELVORA_SOURCE_DIR="$KELVORA_ROOT" KELVORA_SOAK_SALES="$SALES"
PROFILE=""
if [ "${KELVORA_SOAK_HEAPTRACK:-1}" != 0 ] && command -v heaptrack >/dev/null && command -v heaptrack_print >/dev/null; then
    PROFILE="$SOAK/heaptrack.kelvora"
    export KELVORA_SOAK_HEAPTRACK="$PROFILE"
else
    unset KELVORA_SOAK_HEAPTRACK
fi

"$BUILD/tests/test_waiter_e2e" --gtest_also_run_disabled_tests \
    --gtest_filter='WaiterStation.DISABLED_SaleSoakKeepsResidentMemoryFlat' | tee "$SOAK/soak.log"

[ -n "$PROFILE" ] || exit 0
# heaptrack adds the compression's suffix to the file name.
DATA="$(ls "$PROFILE".* 2>/dev/null | head -1)"
if [ -z "$DATA" ]; then
    echo "no heaptrack profile in $SOAK" >&2
    exit 1
fi
heaptrack_print -f "$DATA" -M "$SOAK/massif.out" --massif-detailed-freq 0 >"$SOAK/heaptrack.txt"
# The live heap at the moment a sale had ended: the last snapshot before it. The test
# prints each sale's moment ("sale N: … kB at T ms") and the program's end ("program ended
# at T ms") on its own clock; the profile's clock (seconds) ends at the program's end.
awk '
    FNR == NR {
        if ($1 == "sale" && $5 == "at") { at[$2 + 0] = $6 + 0; n = $2 + 0 }
        if ($1 == "program" && $2 == "ended") ended = $4 + 0
        next
    }
    /^time=/ { t = substr($0, 6) * 1000 }
    /^mem_heap_B=/ { times[++snaps] = t; heap[snaps] = substr($0, 12) + 0 }
    function heapAt(ms,   i, h) {
        h = -1
        for (i = 1; i <= snaps && times[i] <= ms; i++) h = heap[i]
        return h
    }
    END {
        if (n < 2 || !ended) { print "the log has no sales or no end of the program"; exit 1 }
        offset = ended - times[snaps]
        # A short run settles later: its first sales still fill caches once.
        settled = (n >= 3000) ? 300 : int(n / 5)
        if (settled < 1) settled = 1
        a = heapAt(at[settled] - offset); b = heapAt(at[n] - offset)
        if (a < 0 || b < 0) { print "no heap snapshot before the sales"; exit 1 }
        perSale = (b - a) / 1024 / (n - settled)
        printf "live heap after sale %d: %.1f kB, after sale %d: %.1f kB: %+.3f kB per sale (goal: below 0.1 kB)\n",
               settled, a / 1024, n, b / 1024, perSale
        exit (perSale < 0.1 ? 0 : 2)
    }' "$SOAK/soak.log" "$SOAK/massif.out" | tee -a "$SOAK/soak.log"
