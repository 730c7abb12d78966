#!/usr/bin/env bash
# The time budget of a whole test run: the time of each stage (packages,
# configure, build, tests without a display, display tests), the ten slowest
# tests, and every test that passed only on its second run (a flaky test
# shows here before it fails a run).
#
#   scripts/ci-budget.sh [test.sh's environment]   runs ./test.sh, then prints the budget
#   scripts/ci-budget.sh --cores N [--keep]        a clean .ci/run as CI makes it: a fresh
#                                                  clone of HEAD, pinned to N cores
#                                                  (taskset), ccache off; then its budget
#   scripts/ci-budget.sh --last [BUILD]            the budget of the last run in BUILD
#   scripts/ci-budget.sh --summary BUILD           stage times and second runs only (test.sh's end)
#
# It reads what test.sh leaves in BUILD/ci: stages.txt ("name ms status"
# per line), the output of the two ctest runs and the times of each case
# (test-times.txt), and BUILD/.ninja_log for
# the slowest compile and link steps.
set -uo pipefail
cd "$(dirname "$0")/.."

mode=full
case "${1:-}" in
--cores)
    cores=${2:?--cores takes a number}
    keep=${3:-}
    # The first N processors this process may run on.
    cpus=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
        awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }' |
        head -n "$cores" | paste -sd, -)
    work=$(mktemp -d "${TMPDIR:-/tmp}/kv-budget-XXXXXX")
    git clone -q . "$work/main"
    # CI lays shared/ beside the clone.
    [ -d ../shared ] && ln -s "$(cd ../shared && pwd)" "$work/shared"
    echo "clean .ci/run of $(git rev-parse --short HEAD) in $work/main on processors $cpus (load $(cut -d' ' -f1-3 /proc/loadavg))"
    start=$(date +%s)
    (cd "$work/main" && CI=true CCACHE_DISABLE=1 taskset -c "$cpus" bash .ci/run) >"$work/run.log" 2>&1
    status=$?
    echo "whole .ci/run: $(($(date +%s) - start)) s, exit $status (its output: $work/run.log)"
    echo
    "$0" --last "$work/main/build"
    [ -z "$keep" ] && [ "$status" = 0 ] && rm -rf "$work"
    exit $status
    ;;
--last)
    BUILD=${2:-${BUILD_DIR:-build}}
    ;;
--summary)
    mode=summary
    BUILD=${2:-${BUILD_DIR:-build}}
    ;;
*)
    BUILD=${BUILD_DIR:-build}
    ./test.sh
    status=$?
    echo
    "$0" --last "$BUILD"
    exit $status
    ;;
esac

LOGS=$BUILD/ci
if [ ! -s "$LOGS/stages.txt" ]; then
    echo "no run recorded in $LOGS (run ./test.sh first)" >&2
    exit 1
fi

seconds() { awk -v ms="$1" 'BEGIN { printf "%.1f s", ms / 1000 }'; }

# "name status seconds" for every result line of a ctest log, in order;
# status is Passed or what ctest printed instead (Failed, Timeout, ...).
results() {
    [ -f "$1" ] || return 0
    awk '/Test +#[0-9]+: / {
        line = $0
        sub(/.*Test +#[0-9]+: /, "", line)
        name = line
        sub(/ .*/, "", name)
        rest = substr(line, length(name) + 1)
        t = rest
        if (!sub(/ sec.*$/, "", t))
            next
        sub(/.* /, "", t)
        status = rest
        sub(/^ *\.* */, "", status)
        sub(/^\*+/, "", status)
        sub(/ .*/, "", status)
        print name, status, t
    }' "$1"
}

# The number of tests of a ctest log, from its closing line.
counted() {
    [ -f "$1" ] && sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$1" | tail -n 1
}

echo "Stage times:"
total=0
while read -r name ms rc; do
    total=$((total + ms))
    label=$name
    case $name in
    tests) label="tests without display" ;;
    display) label="display tests" ;;
    esac
    count=""
    case $name in
    tests) count=$(counted "$LOGS/tests.log") ;;
    display) count=$(counted "$LOGS/display.log") ;;
    esac
    printf '  %-22s %10s%s%s\n' "$label" "$(seconds "$ms")" "${count:+  ($count tests)}" "$([ "$rc" = 0 ] || echo "  exit $rc")"
done <"$LOGS/stages.txt"
printf '  %-22s %10s\n' "whole run" "$(seconds "$total")"

# A name that failed first and passed later in the same log.
second=$(results "$LOGS/display.log" | awk '
    $2 != "Passed" { failed[$1] = 1 }
    $2 == "Passed" && ($1 in failed) { print $1; delete failed[$1] }')
echo
if [ -n "$second" ]; then
    echo "Display tests that passed only on their second run:"
    echo "$second" | sed 's/^/  /'
else
    echo "Display tests that passed only on their second run: none"
fi
[ "$mode" = summary ] && exit 0

# The slowest steps of the last build: compiles (object files and
# precompiled headers) and links (everything else), from ninja's log (start and end in ms per output; a
# rebuilt output keeps its last line).
if [ -f "$BUILD/.ninja_log" ]; then
    for kind in compile link; do
        echo
        echo "Twenty slowest ${kind}s:"
        awk -v kind=$kind '!/^#/ { t[$4] = $2 - $1 }
            END { for (o in t) if ((o ~ /\.(o|gch)$/) == (kind == "compile")) print t[o], o }' "$BUILD/.ninja_log" |
            sort -rn | head -n 20 | awk '{ printf "  %8.1f s  %s\n", $1 / 1000, $2 }'
    done
fi

echo
echo "Twenty slowest tests:"
{
    results "$LOGS/tests.log"
    results "$LOGS/display.log"
} | awk '{ if (!($1 in worst) || $3 > worst[$1]) worst[$1] = $3 } END { for (k in worst) print worst[k], k }' |
    sort -rn | head -n 20 | awk '{ printf "  %8.2f s  %s\n", $1, $2 }'

# The cases that spent the most time neither computing nor in the system:
# waiting on a fixed time-out, or on a condition that came late.
if [ -s "$LOGS/test-times.txt" ]; then
    echo
    echo "Twenty tests that wait the most (wall, processor time, waiting):"
    awk '{ w = $2 - $3; if (!($1 in worst) || w > worst[$1]) { worst[$1] = w; wall[$1] = $2; cpu[$1] = $3 } }
        END { for (k in worst) print worst[k], wall[k], cpu[k], k }' "$LOGS/test-times.txt" |
        sort -rn | head -n 20 | awk '{ printf "  %8.2f s %8.2f s %8.2f s  %s\n", $2 / 1000, $3 / 1000, $1 / 1000, $4 }'
fi
