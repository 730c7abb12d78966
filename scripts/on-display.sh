#!/usr/bin/env bash
# Runs a display test program on an X display of its own: the launcher ctest
# puts before every test marked DISPLAY (kv_add_test), so display tests run in
# parallel without seeing each other's windows.
#
#   on-display.sh [--bare] program args...   run program on a free display
#   on-display.sh --stop POOL                stop every display of POOL
#
# A display is an Xvfb started with -displayfd (it picks a free number) plus
# openbox as the window manager, or no window manager with --bare. A test
# takes the first display of its kind that no other test holds (a lock per
# display, held by the test process itself) and leaves it running for the
# next test, so one display serves one ctest worker at a time and starts once
# per worker. The displays belong to a pool: KV_DISPLAY_POOL when set (test.sh
# gives each run its own and stops it at the end), else one per ctest run;
# either way a watcher stops a pool's displays once the process that owns it
# (KV_DISPLAY_OWNER, by default ctest) is gone.
set -euo pipefail

SCREEN=${KV_DISPLAY_SCREEN:-1280x1024x24}

stop_slot() {  # base of a slot's files
    local pid
    for f in "$1.wmpid" "$1.xpid"; do
        pid=$(cat "$f" 2>/dev/null || true)
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    rm -f "$1.wmpid" "$1.xpid" "$1.display" "$1.auth" "$1.ready"
}

if [ "${1:-}" = --stop ]; then
    pool=$2
    for f in "$pool"/*.xpid; do
        [ -e "$f" ] && stop_slot "${f%.xpid}"
    done
    rm -rf "$pool"
    exit 0
fi

if [ "${1:-}" = --watch ]; then
    # Waits for the owner to end, then stops the pool. tail polls once a
    # second, as a loop of kill -0 would.
    tail --pid="$2" -f /dev/null 2>/dev/null || true
    exec "$0" --stop "$3"
fi

kind=wm
if [ "${1:-}" = --bare ]; then
    kind=bare
    shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--bare] program args..." >&2; exit 2; }

# Listing the cases (ctest's test discovery) needs no display.
for a in "$@"; do
    [ "$a" = --gtest_list_tests ] && exec "$@"
done

owner=${KV_DISPLAY_OWNER:-$PPID}
pool=${KV_DISPLAY_POOL:-${TMPDIR:-/tmp}/kv-displays-$(id -u)-$owner}
mkdir -p "$pool"
chmod 700 "$pool"

# One watcher per pool; the first test to get the lock starts it.
exec {wfd}>>"$pool/watcher.lock"
if flock -n "$wfd"; then
    if [ ! -e "$pool/watcher" ]; then
        setsid "$0" --watch "$owner" "$pool" </dev/null >/dev/null 2>&1 {wfd}>&- &
        echo $! >"$pool/watcher"
    fi
fi
exec {wfd}>&-

# The first free display of this kind; the lock stays with the test.
slot=0
while :; do
    exec {lfd}>>"$pool/$kind-$slot.lock"
    flock -n "$lfd" && break
    exec {lfd}>&-
    slot=$((slot + 1))
done
base=$pool/$kind-$slot

alive() {
    [ -s "$base.ready" ] && kill -0 "$(cat "$base.xpid" 2>/dev/null)" 2>/dev/null &&
        { [ "$kind" = bare ] || kill -0 "$(cat "$base.wmpid" 2>/dev/null)" 2>/dev/null; }
}

# Waits up to 10 s for a file to hold something.
wait_for_file() {
    local i
    for i in $(seq 200); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

start() {
    stop_slot "$base"
    local cookie num
    cookie=$(mcookie)
    : >"$base.auth"
    # The server takes every cookie of the file whatever display it names;
    # clients look for their display's entry, added once the number is known.
    xauth -q -f "$base.auth" add :0 . "$cookie"
    rm -f "$base.num"
    setsid Xvfb -displayfd 9 -screen 0 "$SCREEN" -nolisten tcp -noreset -auth "$base.auth" \
        9>"$base.num" </dev/null >>"$base.log" 2>&1 {lfd}>&- &
    echo $! >"$base.xpid"
    if ! wait_for_file "$base.num"; then
        echo "on-display: Xvfb did not start (see $base.log)" >&2
        return 1
    fi
    num=$(head -n1 "$base.num")
    xauth -q -f "$base.auth" add ":$num" . "$cookie"
    echo ":$num" >"$base.display"
    if [ "$kind" = wm ]; then
        DISPLAY=:$num XAUTHORITY=$base.auth setsid openbox --sm-disable --startup "touch $base.wm" \
            </dev/null >>"$base.log" 2>&1 {lfd}>&- &
        echo $! >"$base.wmpid"
        rm -f "$base.wm"
        local i
        for i in $(seq 200); do
            [ -e "$base.wm" ] && break
            sleep 0.05
        done
        if [ ! -e "$base.wm" ]; then
            echo "on-display: openbox did not start on :$num (see $base.log)" >&2
            return 1
        fi
    fi
    echo ":$num" >"$base.ready"
}

alive || start

export DISPLAY XAUTHORITY
DISPLAY=$(cat "$base.display")
XAUTHORITY=$base.auth
exec "$@"
