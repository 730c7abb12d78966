#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Tests that need a display run in parallel like the others, each on a
# display of its own (scripts/on-display.sh); the displays this run starts
# are stopped at its end. Prints the time of each stage at the end and keeps
# the logs and stage times in $BUILD/ci/ for scripts/ci-budget.sh.
#
#   ./test.sh           builds and runs every test (the benchmark programs are not built)
#   ./test.sh --bench   the same, and builds the benchmark programs too
set -euo pipefail
cd "$(dirname "$0")"

BUILD=${BUILD_DIR:-build}
BENCH=OFF
[ "${1:-}" = "--bench" ] && BENCH=ON
WERROR=OFF
# CI throws its build away: warnings stop it, and its objects carry only the
# line tables a failing test's backtrace needs.
DEBUG_INFO=full
if [ "${CI:-}" = "true" ]; then
    WERROR=ON
    DEBUG_INFO=lines
fi
# KV_JOBS caps the build and test workers on a machine shared with others.
jobs=${KV_JOBS:-$(nproc)}
# Most test cases spend most of their time waiting (on a peer, a relay, a
# window manager; the budget's "wait the most" list): two test workers per
# core keep the processors busy. KV_TEST_JOBS sets another number.
test_jobs=${KV_TEST_JOBS:-$((jobs * 2))}

mkdir -p "$BUILD/ci"
LOGS=$BUILD/ci
STAGES=$LOGS/stages.txt
: >"$STAGES"
# Each test case's wall and processor time (scripts/test-clock.sh).
KV_TEST_TIMES=$(cd "$LOGS" && pwd)/test-times.txt
export KV_TEST_TIMES
: >"$KV_TEST_TIMES"

# stage <name> <command...>: runs the command and records its wall time in
# milliseconds and its exit status.
stage() {
    local name=$1 start rc=0
    shift
    start=$(date +%s%N)
    "$@" || rc=$?
    echo "$name $((($(date +%s%N) - start) / 1000000)) $rc" >>"$STAGES"
    return $rc
}

KV_DISPLAY_POOL=$(mktemp -d "${TMPDIR:-/tmp}/kv-displays-XXXXXX")
export KV_DISPLAY_POOL
trap './scripts/on-display.sh --stop "$KV_DISPLAY_POOL"' EXIT

# Logs of a ctest run keep its output while the terminal shows it too.
run_ctest() {
    local log=$1
    shift
    ctest --test-dir "$BUILD" --output-on-failure -j "$test_jobs" "$@" 2>&1 | tee "$log"
    return "${PIPESTATUS[0]}"
}

stage packages ./scripts/install-deps.sh
stage configure cmake -S . -B "$BUILD" -G Ninja -DKV_WERROR=$WERROR -DKV_BUILD_BENCH=$BENCH \
    -DKV_DEBUG_INFO=$DEBUG_INFO >/dev/null
stage build cmake --build "$BUILD" -j "$jobs"

status=0
stage tests run_ctest "$LOGS/tests.log" -LE display || status=$?
: >"$LOGS/display.log"
if ctest --test-dir "$BUILD" -N -L display | grep -q 'Total Tests: [1-9]'; then
    # A window manager's timing can make a window test miss its moment once;
    # such a test gets a second run, and fails only if it fails twice. Those
    # that needed it are named below.
    stage display run_ctest "$LOGS/display.log" -L display --repeat until-pass:2 || status=$?
fi

echo
./scripts/ci-budget.sh --summary "$BUILD"
exit $status
