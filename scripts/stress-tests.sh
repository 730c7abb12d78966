#!/usr/bin/env bash
# Runs tests over and over on a loaded machine, to find those that pass on a
# quiet one only.
#
#   scripts/stress-tests.sh [-E EXCLUDE] [-L LABEL] REGEX N [BUILD]
#
# Runs each ctest test whose name matches REGEX (and, with -L, whose label
# matches LABEL; -E leaves out names matching EXCLUDE, as ctest's options do)
# N rounds, as many runs at once as there are cores, copies of one test side
# by side, while stress-ng keeps every core busy. Then prints each test that
# failed, with its count of failed runs and the folder that keeps their
# output; the script fails when any run failed. BUILD is the build folder
# (build by default, built first); the output of the failed runs is kept in
# BUILD/stress/<date-time>/, one log a run, with the results of every run in
# its results.txt ("round status seconds name" a line).
#
# KV_JOBS=N caps the runs at once and KV_HOG=N the hog's workers (both the
# number of cores by default), for a machine shared with others; KV_HOG=0
# runs without a hog.
#
# Each run keeps the test's timeout, working folder, environment and
# resource locks (a lock is a file lock here, held across the copies). A
# display test's command starts with scripts/on-display.sh, as ctest has it:
# the run gives it a pool of displays of its own, stopped at the end. The
# hog, the runs and whatever they started stop when the script ends or is
# interrupted.
# shellcheck disable=SC2317  # finish and tagged run from the traps
set -euo pipefail

usage() {
    sed -n '5p' "$0" | sed 's/^#  *//' >&2
    exit 2
}

exclude="" label=""
while [ $# -gt 0 ]; do
    case "$1" in
    -E) exclude=${2:?-E takes a regular expression}; shift 2 ;;
    -L) label=${2:?-L takes a label}; shift 2 ;;
    -h | --help) usage ;;
    -*) usage ;;
    *) break ;;
    esac
done
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    usage
fi
regex=$1 rounds=$2 build=${3:-build}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || usage
jobs=${KV_JOBS:-$(nproc)}
hog=${KV_HOG:-$(nproc)}
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ && "$hog" =~ ^[0-9]+$ ]]; then
    usage
fi
cd "$(dirname "$0")/.."
here=$PWD/scripts

./scripts/install-deps.sh
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$jobs"
build=$(cd "$build" && pwd)
out=$build/stress/$(date +%Y%m%d-%H%M%S)
mkdir -p "$out/tests" "$out/locks"
results=$out/results.txt
: >"$results"

KV_DISPLAY_POOL=$(mktemp -d "${TMPDIR:-/tmp}/kv-displays-XXXXXX")
KV_DISPLAY_OWNER=$$
export KV_DISPLAY_POOL KV_DISPLAY_OWNER

# Each run and the hog are a session and process group of their own, named
# by a file in groups/ while they run: a test's servers stay in its group,
# and the displays' servers are stopped with their pool.
groups=$out/groups
mkdir -p "$groups"
declare -A running=()  # pid of a run's shell -> its test file

# Stops the groups and the displays, at the end or on an interruption; what
# has not ended 5 s later is killed.
finish() {
    trap - EXIT INT TERM
    set +e
    local f left
    for f in "${!running[@]}"; do
        kill -TERM "$f" 2>/dev/null
    done
    for f in "$groups"/*; do
        [ -e "$f" ] && kill -TERM -- "-${f##*/}" 2>/dev/null
    done
    "$here/on-display.sh" --stop "$KV_DISPLAY_POOL" || true
    for _ in $(seq 50); do
        left=""
        for f in "$groups"/*; do
            [ -e "$f" ] && kill -0 -- "-${f##*/}" 2>/dev/null && left+=" ${f##*/}"
        done
        [ -z "$left" ] && break
        sleep 0.1
    done
    for f in $left; do
        kill -KILL -- "-$f" 2>/dev/null
    done
    rm -rf "$groups"
    return 0
}
trap finish EXIT
trap 'echo "interrupted" >&2; exit 130' INT TERM

# The tests, one file each of shell assignments: name, command, working
# folder, timeout, resource locks, environment, the pattern of a skip.
filter=(-R "$regex")
[ -n "$exclude" ] && filter+=(-E "$exclude")
[ -n "$label" ] && filter+=(-L "$label")
ctest --test-dir "$build" -N "${filter[@]}" --show-only=json-v1 >"$out/tests.json"
count=$(jq '.tests | length' "$out/tests.json")
[ "$count" -gt 0 ] || { echo "no test matches" >&2; exit 1; }
jq -r '
    def prop($n): [.properties[]? | select(.name == $n) | .value][0];
    .tests[] |
    "name=\(.name | @sh); cmd=(\(.command | @sh)); wd=\(prop("WORKING_DIRECTORY") // "." | @sh); " +
    "limit=\(prop("TIMEOUT") // 1500); locks=(\(prop("RESOURCE_LOCK") // [] | @sh)); " +
    "envs=(\(prop("ENVIRONMENT") // [] | @sh)); skip=\(prop("SKIP_REGULAR_EXPRESSION") // [] | join("|") | @sh)"' \
    "$out/tests.json" | split -l 1 -a 6 -d - "$out/tests/"
mapfile -t tests < <(ls "$out/tests")

# The log of a run: the test's name made a file name, and the round.
log_of() {
    local name=$1
    echo "$out/${name//[^A-Za-z0-9._-]/_}.$2.log"
}

# run_one <test file> <round>: one run in the background; it appends its
# result to results.txt and keeps its output only when it failed.
run_one() {
    (
        # A run's bookkeeping goes on whatever a step returns.
        trap - EXIT INT TERM
        set +e
        local name cmd wd limit locks envs skip
        eval "$(cat "$out/tests/$1")"
        local round=$2 log start rc status secs l
        log=$(log_of "$name" "$round")
        start=$(date +%s%N)
        # One lock file per resource, taken in name order. flock keeps the
        # lock itself (-o): a display the run starts for the pool outlives
        # it and would hold the lock for good.
        local lockcmd=()
        for l in $(printf '%s\n' "${locks[@]}" | sort -u); do
            lockcmd+=(flock -o "$out/locks/$l")
        done
        # setsid makes the run's shell, which it replaces, a session and
        # group of its own (a background shell leads no group, so setsid
        # does not fork); the group is stopped once the test has ended, with
        # whatever it left running.
        rc=0
        (cd "$wd" && exec setsid env "${envs[@]}" "${lockcmd[@]}" \
            timeout --foreground -k 10 "$limit" "${cmd[@]}") >"$log" 2>&1 </dev/null &
        local group=$!
        : >"$groups/$group"
        wait "$group" || rc=$?
        kill -TERM -- "-$group" 2>/dev/null
        rm -f "$groups/$group"
        secs=$((($(date +%s%N) - start) / 1000000))
        status=pass
        if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
            status=timeout
        elif [ $rc -ne 0 ]; then
            status=fail
        elif [ -n "$skip" ] && grep -Eq "$skip" "$log"; then
            status=skip
        fi
        printf '%s %s %d.%03d %s\n' "$round" "$status" $((secs / 1000)) $((secs % 1000)) "$name" >>"$results"
        case $status in
        fail | timeout) printf '%-7s round %s: %s (%s)\n' "$status" "$round" "$name" "$log" ;;
        *) rm -f "$log" ;;
        esac
    ) &
    running[$!]=$1
}

echo "$count tests, $rounds rounds, $jobs at once, a hog of $hog workers; output in $out"
if [ "$hog" -gt 0 ]; then
    setsid stress-ng --cpu "$hog" --timeout 0 --quiet </dev/null >/dev/null 2>&1 &
    : >"$groups/$!"
fi

began=$(date +%s)
for round in $(seq "$rounds"); do
    for file in "${tests[@]}"; do
        while [ "${#running[@]}" -ge "$jobs" ]; do
            wait -n || true
            for pid in "${!running[@]}"; do
                kill -0 "$pid" 2>/dev/null || unset "running[$pid]"
            done
        done
        run_one "$file" "$round"
    done
done
wait "${!running[@]}" || true

echo
echo "$((count * rounds)) runs in $(($(date +%s) - began)) s: $(grep -c ' pass ' "$results" || true) passed," \
    "$(grep -c ' skip ' "$results" || true) skipped, $(grep -Ec ' (fail|timeout) ' "$results" || true) failed"
status=0
while read -r n name; do
    [ $status = 0 ] && echo "failed (runs of $rounds; the output of each failed run kept):"
    status=1
    printf '%6d  %s  %s\n' "$n" "$name" "$(log_of "$name" '*')"
done < <(awk '$2 == "fail" || $2 == "timeout" { $1 = $2 = $3 = ""; sub(/^ +/, ""); n[$0]++ }
              END { for (t in n) print n[t], t }' "$results" | sort -k2)
exit $status
