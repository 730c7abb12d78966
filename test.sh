#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
# Tests that need a display run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

BUILD=${BUILD_DIR:-build}
WERROR=OFF
[ "${CI:-}" = "true" ] && WERROR=ON
cmake -S . -B "$BUILD" -G Ninja -DKV_WERROR=$WERROR >/dev/null
cmake --build "$BUILD"

jobs=$(nproc)
status=0
ctest --test-dir "$BUILD" -LE display --output-on-failure -j "$jobs" || status=$?
if ctest --test-dir "$BUILD" -N -L display | grep -q 'Total Tests: [1-9]'; then
  # A window manager's timing can make a window test miss its moment once;
  # such a test gets a second run, and fails only if it fails twice.
  xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir "$BUILD" -L display --output-on-failure -j "$jobs" --repeat until-pass:2 || status=$?
fi
exit $status
