#!/usr/bin/env bash
# Brings up the client signed in: installs what is missing, builds, starts
# the stand-in servers on loopback with their demo organisation, writes the
# client's settings (a demo account, automatic login) beside the program and
# starts qov. Without a display everything runs under Xvfb. Once qov is
# signed in a screenshot is saved and its path printed; Ctrl-C ends both.
#
#   ./run.sh                 # signs in as alice
#   KV_ACCOUNT=bob KV_PASSWORD=bob-demo ./run.sh
#   KV_RUN_ONCE=1 ./run.sh   # ends after the screenshot
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
./scripts/install-deps.sh

BUILD=${BUILD_DIR:-build}
# One run a build folder: the settings beside the programs, the stand-in's
# ports and the programs themselves belong to the run that holds the lock,
# which a second run leaves untouched. The lock goes with this script.
mkdir -p "$BUILD"
exec 9>"$BUILD/run.lock"
if ! flock -n 9; then
  echo "run.sh: another ./run.sh runs with $BUILD (its settings $BUILD/bin/VUVIVI.INI and its servers are left as they are); give this one BUILD_DIR=<another folder>" >&2
  exit 1
fi
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD"

BIN=$ROOT/$BUILD/bin
RUN=$ROOT/$BUILD/run
mkdir -p "$RUN"
ACCOUNT=${KV_ACCOUNT:-alice}
PASSWORD=${KV_PASSWORD:-alice-demo}

pids=()
cleanup() {
  trap - INT TERM EXIT
  scripts/virtual-printer.sh stop "$RUN/cups" || true
  # qov first, so that it logs out while the server still listens.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

read -r NODE_PORT COMMAND_PORT WEATHER_PORT < <(scripts/free-port.sh 3)
cat >"$RUN/standin.ini" <<INI
[Standin]
NodePort = $NODE_PORT
CommandPort = $COMMAND_PORT
WeatherPort = $WEATHER_PORT
Database = $RUN/standin.db
INI
: >"$RUN/standin.log"
"$BIN/standin" --config "$RUN/standin.ini" >"$RUN/standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  grep -q 'standin ready' "$RUN/standin.log" && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$RUN/standin.log"; exit 1; }
  sleep 0.1
done
grep -q 'standin ready' "$RUN/standin.log" || { echo "run.sh: the stand-in did not start" >&2; exit 1; }

# The virtual printer: documents shared on a whiteboard are printed on it.
if VP=$(scripts/virtual-printer.sh start "$BIN" "$RUN/cups" 2>"$RUN/virtual-printer.log"); then
  export "${VP?}"
else
  echo "run.sh: the virtual printer did not start (see $RUN/virtual-printer.log)" >&2
fi

scripts/demo-settings.sh "$BIN/VUVIVI.INI" "$NODE_PORT" "$ACCOUNT" "$PASSWORD"
# The weather pane asks the stand-in's page.
printf '\n[Weather]\nServer=http://127.0.0.1:%s\n' "$WEATHER_PORT" >>"$BIN/VUVIVI.INI"

if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$RUN/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$RUN/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ -s "$RUN/display" ] && break
    sleep 0.1
  done
  [ -s "$RUN/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$RUN/display")"
fi

: >"$RUN/qov.log"
"$BIN/qov" 2>"$RUN/qov.log" &
QOV=$!
pids+=($QOV)
signed_in=false
for _ in $(seq 600); do
  if grep -q 'signed in as' "$RUN/qov.log"; then signed_in=true; break; fi
  kill -0 "$QOV" 2>/dev/null || break
  sleep 0.1
done
if ! $signed_in; then
  echo "run.sh: qov did not sign in; its log:" >&2
  cat "$RUN/qov.log" >&2
  exit 1
fi
grep 'signed in as' "$RUN/qov.log"
# The relay endpoint that "MCU_ITEM" gave qov answers a NAT query: [7] comes
# back as [7][address][port], where the query came from.
ENDPOINT=$(grep -o 'has the relay endpoint [0-9.]*:[0-9]*' "$RUN/standin.log" | tail -n1 | awk '{print $NF}' || true)
if [ -n "$ENDPOINT" ]; then
  exec 4<>"/dev/udp/${ENDPOINT%:*}/${ENDPOINT#*:}"
  printf '\007' >&4
  NAT=$(timeout 2 head -c 7 <&4 | od -An -tx1 | tr -d ' \n' || true)
  exec 4>&-
  echo "relay endpoint $ENDPOINT answers the NAT query with: ${NAT:-nothing}"
fi
sleep 1  # the friends panel fills in a moment later
SHOT=$RUN/screenshot.png
import -window root "$SHOT"
echo "screenshot: $SHOT"
echo "qov log: $RUN/qov.log   stand-in log: $RUN/standin.log"
echo "demo accounts (domain demo): alice/alice-demo bob/bob-demo carol/carol-demo dave/dave-demo erin/erin-demo frank/frank-demo"

[ -n "${KV_RUN_ONCE:-}" ] && exit 0
echo "Ctrl-C ends the client and the servers."
wait "$QOV" || true
