#!/usr/bin/env bash
# The engine-header check on small trees of its own: a clean tree passes,
# each way of reaching wx from an engine folder fails, and a window folder
# may include wx.
set -uo pipefail
check="$(cd "$(dirname "$0")/.." && pwd)/check-engine-headers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect <exit code> <case> <file> <line>
expect() {
  local want=$1 name=$2 file=$3 line=$4
  rm -rf "$work/tree"
  mkdir -p "$work/tree/base/include/base" "$work/tree/server/src" "$work/tree/skin/src"
  echo '#include <string>' > "$work/tree/base/include/base/Clean.h"
  if [ -n "$file" ]; then
    mkdir -p "$(dirname "$work/tree/$file")"
    printf '%s\n' "$line" >> "$work/tree/$file"
  fi
  "$check" "$work/tree" > /dev/null 2>&1
  local got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: $name: exit $got, expected $want"
    failures=$((failures + 1))
  fi
}

expect 0 "clean engine folders" "" ""
expect 0 "a window folder includes wx" skin/src/Dialog.cpp '#include <wx/dialog.h>'
expect 0 "a comment that names wx" base/include/base/Note.h '// not #include <wx/window.h>'
expect 1 "an engine header includes wx" base/include/base/Tray.h '#include <wx/taskbar.h>'
expect 1 "quoted, indented and spaced" server/src/Router.h '  #  include "wx/event.h"'
expect 1 "an engine source includes wx" net/snet/src/Loop.cpp '#include <wx/app.h>'
expect 1 "the window layer in disguise" media/src/Relay.h '#include "ui/Gdi.h"'
expect 1 "the skin library from the stand-in" standin/src/Log.cpp '#include "skin/SkinApi.h"'
expect 1 "the whiteboard engine reaches wx" collab/whiteboard/src/Canvas.cpp '#include <wx/dcmemory.h>'
expect 0 "a window test beside an engine" collab/whiteboard/tests/BoardDisplayTest.cpp '#include <wx/frame.h>'
expect 0 "the window program of such a test" collab/whiteboard/tests/e2e/WBDisplayPeer.cpp '#include <wx/app.h>'
expect 1 "a headless test program" media/tests/e2e/MediaPeer.cpp '#include <wx/app.h>'

if [ "$failures" -gt 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
