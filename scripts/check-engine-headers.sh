#!/usr/bin/env bash
# Fails when a file of an engine folder (base/, net/, server/, media/,
# standin/, collab/whiteboard/, platform/vnc/, vodozad/,
# plugins/data/, plugins/htmleditor/) includes a wx header, or a header of the
# window layers that brings wx with it (ui/, skin/, uibase/, uitest/): engines stay free of the
# window toolkit, so that they build and are tested without it. The windows
# kept beside an engine live in a folder "wnd", its window tests are named
# "*DisplayTest.cpp" and the window programs those tests run
# "*DisplayPeer.cpp"; all are left out.
# Usage: check-engine-headers.sh [source tree]   (default: this checkout)
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

folders=()
for f in base net server media standin collab/whiteboard platform/vnc vodozad plugins/data plugins/htmleditor; do
  [ -d "$f" ] && folders+=("$f")
done
[ ${#folders[@]} -gt 0 ] || { echo "check-engine-headers: no engine folder under $root" >&2; exit 2; }

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](wx|ui|skin|uibase|uitest)/'
if found=$(grep -rEn --include='*.h' --include='*.hpp' --include='*.hh' --include='*.cpp' --include='*.cc' \
             --include='*.inl' --exclude-dir=wnd --exclude='*DisplayTest.cpp' --exclude='*DisplayPeer.cpp' "$pattern" "${folders[@]}"); then
  echo "check-engine-headers: engine files that include the window toolkit:" >&2
  echo "$found" >&2
  exit 1
fi
echo "check-engine-headers: ${folders[*]} are free of wx"
