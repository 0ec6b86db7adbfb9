#!/usr/bin/env bash
# The Windows saver: cross-built with mingw-w64 into build-win by tools/build-windows.sh,
# then driven under Wine on an own Xvfb display by tests/wine: the one-monitor suite, then
# the several-monitor one on a display of its own, each reported by pytest. Any failure
# makes the stage fail.
set -euo pipefail
cd "$(dirname "$0")/../.."
win=${TOLVANE_WIN_BUILD:-build-win}

bash tools/install-deps.sh --for build windows wine-tests

mkdir -p "$win"
if ! bash tools/build-windows.sh >"$win/build.log" 2>&1; then
  tail -n 40 "$win/build.log"
  echo "windows: the cross build failed (log: $win/build.log)"
  exit 1
fi
echo "cross build done: $win/Tolvane.scr"
status=0
bash tests/wine/run.sh "$win" || status=1
bash tests/wine/monitors.sh "$win" || status=1
exit "$status"
