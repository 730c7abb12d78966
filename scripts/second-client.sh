#!/usr/bin/env bash
# A second client beside the one ./run.sh brought up, signed in as another
# demo account against the same stand-in servers, for trying two users on
# one machine. qov keeps its settings beside the program, so the second one
# runs from a folder of its own: its program, version file and message store
# copied, every folder the program reads linked, its settings written by
# demo-settings.sh, on ./run.sh's display and virtual printer. Ctrl-C ends it
# (./run.sh and its servers stay).
#
#   scripts/second-client.sh ACCOUNT PASSWORD
#   KV_RUN_ONCE=1 scripts/second-client.sh bob bob-demo   # ends once signed in
#
# The folder is <run folder>/second-ACCOUNT; the run folder is ./run.sh's
# (KV_RUN_DIR, else <build>/run; BUILD_DIR names the build, as for ./run.sh),
# and its log is qov.log there.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
[ $# -eq 2 ] || { echo "usage: $0 ACCOUNT PASSWORD" >&2; exit 2; }
ACCOUNT=$1 PASSWORD=$2
# The account names a folder: only what a demo account name holds.
[[ $ACCOUNT =~ ^[A-Za-z0-9._-]+$ ]] || { echo "second-client.sh: bad account name: $ACCOUNT" >&2; exit 2; }

BUILD=${BUILD_DIR:-build}
case $BUILD in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
BIN=$BUILD/bin
RUN=${KV_RUN_DIR:-$BUILD/run}
[ -x "$BIN/qov" ] || { echo "second-client.sh: $BIN/qov is missing: build with ./run.sh first" >&2; exit 1; }
[ -f "$RUN/standin.ini" ] || { echo "second-client.sh: no ./run.sh is running ($RUN/standin.ini is missing)" >&2; exit 1; }
NODE_PORT=$(sed -n 's/^NodePort *= *//p' "$RUN/standin.ini")
[ -n "$NODE_PORT" ] || { echo "second-client.sh: no node port in $RUN/standin.ini" >&2; exit 1; }
# The stand-in must be up: a client against a closed port only retries.
if ! (exec 3<>"/dev/tcp/127.0.0.1/$NODE_PORT") 2>/dev/null; then
  echo "second-client.sh: the stand-in of ./run.sh does not answer on port $NODE_PORT" >&2
  exit 1
fi

HOME_DIR=$RUN/second-$ACCOUNT
mkdir -p "$HOME_DIR"
for file in qov version.xml tqa.db; do
  cp -f "$BIN/$file" "$HOME_DIR/$file"
done
# Every folder of the program but its daily logs, which are the folder's own.
for dir in "$BIN"/*/; do
  name=$(basename "$dir")
  [ "$name" = "日志文件" ] && continue
  ln -sfn "$BIN/$name" "$HOME_DIR/$name"
done
scripts/demo-settings.sh "$HOME_DIR/VUVIVI.INI" "$NODE_PORT" "$ACCOUNT" "$PASSWORD"

# ./run.sh's display (its own Xvfb when it started one) and printer.
if [ -z "${DISPLAY:-}" ] && [ -s "$RUN/display" ]; then
  export DISPLAY=":$(head -n1 "$RUN/display")"
fi
[ -n "${DISPLAY:-}" ] || { echo "second-client.sh: no display (and none of ./run.sh's)" >&2; exit 1; }
[ -S "$RUN/cups/cups.sock" ] && export CUPS_SERVER=$RUN/cups/cups.sock

: >"$HOME_DIR/qov.log"
# The runtime folder holds the single-instance hand-over: a folder of its
# own keeps this qov from handing its start to the first one.
LD_LIBRARY_PATH=$BIN XDG_RUNTIME_DIR=$HOME_DIR "$HOME_DIR/qov" 2>"$HOME_DIR/qov.log" &
QOV=$!
trap 'kill $QOV 2>/dev/null || true; wait $QOV 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
for _ in $(seq 600); do
  grep -q 'signed in as' "$HOME_DIR/qov.log" && break
  kill -0 "$QOV" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q 'signed in as' "$HOME_DIR/qov.log"; then
  echo "second-client.sh: qov did not sign in; its log:" >&2
  cat "$HOME_DIR/qov.log" >&2
  exit 1
fi
grep 'signed in as' "$HOME_DIR/qov.log"
echo "qov log: $HOME_DIR/qov.log"
[ -n "${KV_RUN_ONCE:-}" ] && exit 0
echo "Ctrl-C ends this client."
wait "$QOV" || true
