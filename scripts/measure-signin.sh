#!/usr/bin/env bash
# Measures the main program on loopback: the time from process start to the
# signed-in line of its log, and the resident memory of the signed-in client
# after it has idled a few seconds. Runs against the stand-in servers and,
# without a display, under Xvfb.
#
#   scripts/measure-signin.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
RUNS=${2:-5}
BIN=$ROOT/$BUILD/bin
[ -x "$BIN/qov" ] && [ -x "$BIN/standin" ] || { echo "build qov and standin in $BUILD first" >&2; exit 1; }

WORK=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

read -r NODE_PORT COMMAND_PORT MCU_PORT < <(scripts/free-port.sh 3)
printf '[Standin]\nNodePort = %s\nCommandPort = %s\nMcuPort = %s\nDatabase = :memory:\n' \
  "$NODE_PORT" "$COMMAND_PORT" "$MCU_PORT" >"$WORK/standin.ini"
"$BIN/standin" --config "$WORK/standin.ini" >"$WORK/standin.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'standin ready' "$WORK/standin.log" && break; sleep 0.1; done

if [ -z "${DISPLAY:-}" ]; then
  exec 3>"$WORK/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$WORK/display")"
fi

# The program in a folder of its own, so the build's settings stay as they are.
APP=$WORK/app
mkdir -p "$APP"
cp "$BIN/qov" "$BIN/version.xml" "$APP/"
ln -s "$BIN/Skins" "$APP/Skins"
ln -s "$BIN/Languages" "$APP/Languages"
export LD_LIBRARY_PATH=$BIN XDG_RUNTIME_DIR=$WORK

times=()
rss=()
for run in $(seq "$RUNS"); do
  scripts/demo-settings.sh "$APP/VUVIVI.INI" "$NODE_PORT" alice alice-demo
  : >"$WORK/qov.log"
  start=$(date +%s%N)
  "$APP/qov" 2>"$WORK/qov.log" &
  qov=$!
  until grep -q 'signed in as' "$WORK/qov.log"; do
    kill -0 "$qov" 2>/dev/null || { cat "$WORK/qov.log" >&2; exit 1; }
    sleep 0.002
  done
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000000 )))
  sleep 3
  rss+=($(awk '/VmRSS/ {print $2}' "/proc/$qov/status"))
  kill "$qov"
  wait "$qov" || true
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "runs: $RUNS"
echo "start to signed in (ms): ${times[*]}  median $(median "${times[@]}")"
echo "idle signed-in RSS (KiB): ${rss[*]}  median $(median "${rss[@]}")"
