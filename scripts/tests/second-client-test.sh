#!/usr/bin/env bash
# second-client.sh on a display: beside a stand-in brought up as ./run.sh
# does, alice's client and then bob's, each from its own folder; bob signs
# in and alice's client sees him come on line.
#
#   second-client-test.sh <build dir>
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "${1:?build dir}" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null
    wait "${pids[$i]}" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*/qov.log "$work"/standin.log; do echo "--- $f"; cat "$f"; done; exit 1; }
# wait_for <file> <text> [tenths of a second]
wait_for() {
  for _ in $(seq "${3:-300}"); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

read -r NODE_PORT COMMAND_PORT < <("$ROOT/scripts/free-port.sh" 2)
cat >"$work/standin.ini" <<INI
[Standin]
NodePort = $NODE_PORT
CommandPort = $COMMAND_PORT
Database = $work/standin.db
INI
"$BUILD/bin/standin" --config "$work/standin.ini" >"$work/standin.log" 2>&1 &
pids+=($!)
wait_for "$work/standin.log" 'standin ready' || fail "the stand-in did not start"

export BUILD_DIR=$BUILD KV_RUN_DIR=$work
"$ROOT/scripts/second-client.sh" alice alice-demo >"$work/alice.out" 2>&1 &
pids+=($!)
wait_for "$work/alice.out" 'signed in as alice' 600 || fail "alice did not sign in: $(cat "$work/alice.out")"

KV_RUN_ONCE=1 "$ROOT/scripts/second-client.sh" bob bob-demo >"$work/bob.out" 2>&1 || fail "bob's client: $(cat "$work/bob.out")"
grep -q 'signed in as bob' "$work/bob.out" || fail "bob did not sign in"
wait_for "$work/second-alice/qov.log" 'friend bob is on line' || fail "alice did not see bob on line"

# The folder holds what the program reads, the tab bar's and web panes' too.
for name in Skins Languages sound VUVIVITAB Webs; do
  [ -L "$work/second-bob/$name" ] || fail "no $name in bob's folder"
done
# A bad account name makes no folder.
"$ROOT/scripts/second-client.sh" '../x' pw >/dev/null 2>&1 && fail "an account name with a path was taken"
[ -e "$work/x" ] && fail "a folder outside the run folder was made"
echo "second client: pass"
