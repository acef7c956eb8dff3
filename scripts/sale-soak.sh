#!/bin/bash
# A soak run of the program's memory over many sales: the built program on an X server
# of its own, driven through whole sales (order, cash payment, fiscal receipt on the
# simulated device) against a throwaway PostgreSQL cluster, its resident memory printed
# after each sale. Not a test of the suite.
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

"$BUILD/tests/test_waiter_e2e" --gtest_also_run_disabled_tests \
    --gtest_filter='WaiterStation.DISABLED_SaleSoakKeepsResidentMemoryFlat' | tee "$SOAK/soak.log"
