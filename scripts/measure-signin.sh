#!/usr/bin/env bash
# Measures the main program on loopback: the time from process start to the
# signed-in line of its log, and the resident memory of the signed-in client
# after it has idled a few seconds; then the ten largest resident mappings of
# that idle client, so that a heavy library coming back shows at once. Beside
# it, the same for the floor the toolkit sets: a wx program that shows one
# frame (bench/WxFloor.cpp), as GTK starts by default and as the suite
# starts it (no GL driver). A second build folder, when given, is measured
# in the same rounds, so that both see the same load. Runs against the
# stand-in servers and, without a display, under Xvfb.
#
#   scripts/measure-signin.sh [build dir] [runs] [build dir to compare]
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
RUNS=${2:-5}
OTHER=${3:-}
BIN=$ROOT/$BUILD/bin
[ -x "$BIN/qov" ] && [ -x "$BIN/standin" ] || { echo "build qov and standin in $BUILD first" >&2; exit 1; }
[ -x "$BIN/wxfloor" ] || { echo "build wxfloor in $BUILD first" >&2; exit 1; }
if [ -n "$OTHER" ]; then
  OTHER_BIN=$(cd "$OTHER" && pwd)/bin
  [ -x "$OTHER_BIN/qov" ] || { echo "no qov in $OTHER/bin" >&2; exit 1; }
fi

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

read -r NODE_PORT COMMAND_PORT < <(scripts/free-port.sh 2)
printf '[Standin]\nNodePort = %s\nCommandPort = %s\nDatabase = :memory:\n' \
  "$NODE_PORT" "$COMMAND_PORT" >"$WORK/standin.ini"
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
export XDG_RUNTIME_DIR=$WORK

# Each program in a folder of its own, so the build's settings stay as they
# are.
app_folder() {
  local bin=$1 app=$2
  mkdir -p "$app"
  cp "$bin/qov" "$bin/version.xml" "$app/"
  for data in Skins Languages VUVIVITAB Webs; do
    [ -e "$bin/$data" ] && ln -s "$bin/$data" "$app/$data"
  done
  return 0
}
app_folder "$BIN" "$WORK/app"
[ -n "$OTHER" ] && app_folder "$OTHER_BIN" "$WORK/other"

# measure <name> <ready line> <library folder> <command...>: one run; its
# milliseconds to the ready line and its resident KiB after idling go to
# the lists named <name>_ms and <name>_kib. The last run's mappings are kept
# in $WORK/<name>.smaps.
measure() {
  local name=$1 ready=$2 libs=$3
  shift 3
  : >"$WORK/$name.log"
  local start end pid
  start=$(date +%s%N)
  LD_LIBRARY_PATH=$libs "$@" 2>"$WORK/$name.log" &
  pid=$!
  until grep -q "$ready" "$WORK/$name.log"; do
    kill -0 "$pid" 2>/dev/null || { echo "$name ended early:" >&2; cat "$WORK/$name.log" >&2; exit 1; }
    sleep 0.002
  done
  end=$(date +%s%N)
  sleep 3
  eval "${name}_ms+=($(((end - start) / 1000000)))"
  eval "${name}_kib+=($(awk '/VmRSS/ {print $2}' "/proc/$pid/status"))"
  cp "/proc/$pid/smaps" "$WORK/$name.smaps"
  kill "$pid"
  wait "$pid" || true
}

qov_ms=() qov_kib=() other_ms=() other_kib=() floor_ms=() floor_kib=() floornogl_ms=() floornogl_kib=()
for _ in $(seq "$RUNS"); do
  scripts/demo-settings.sh "$WORK/app/VUVIVI.INI" "$NODE_PORT" alice alice-demo
  measure qov 'signed in as' "$BIN" "$WORK/app/qov"
  if [ -n "$OTHER" ]; then
    scripts/demo-settings.sh "$WORK/other/VUVIVI.INI" "$NODE_PORT" alice alice-demo
    measure other 'signed in as' "$OTHER_BIN" "$WORK/other/qov"
  fi
  measure floor 'frame shown' "$BIN" env -u GDK_GL "$BIN/wxfloor"
  measure floornogl 'frame shown' "$BIN" env GDK_GL=disable "$BIN/wxfloor"
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
line() {
  local label=$1 name=$2
  local -n ms=${name}_ms kib=${name}_kib
  printf '%-26s %7s %10s   %s / %s\n' "$label" "$(median "${ms[@]}")" "$(median "${kib[@]}")" "${ms[*]}" "${kib[*]}"
}
echo "medians of $RUNS runs; start to ready (signed in, frame shown) in ms, idle RSS in KiB; then each run"
line "qov ($BUILD)" qov
[ -n "$OTHER" ] && line "qov ($OTHER)" other
line "wx floor, GTK defaults" floor
line "wx floor, no GL driver" floornogl
echo "ten largest resident mappings of the idle qov ($BUILD, last run), KiB:"
awk '/^[0-9a-f]+-[0-9a-f]+ / {name = (NF >= 6) ? $6 : "[anonymous]"}
     /^Rss:/ {rss[name] += $2}
     END {for (n in rss) print rss[n], n}' "$WORK/qov.smaps" | sort -rn | head -10 |
  awk '{printf "  %7d  %s\n", $1, $2}'
