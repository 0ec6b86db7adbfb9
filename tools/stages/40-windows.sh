#!/usr/bin/env bash
# The Windows saver: cross-built with mingw-w64 into build-win by tools/build-windows.sh,
# then driven under Wine on an own Xvfb display by tests/wine: the one-monitor suite, then
# the several-monitor one on a display of its own. The last line is "N passed, M failed"
# for both; any failure makes the stage fail.
set -euo pipefail
cd "$(dirname "$0")/../.."
win=${TOLVANE_WIN_BUILD:-build-win}

bash tools/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 fonts-wine \
  fonts-ipafont-gothic fonts-wqy-microhei xvfb xdotool x11-apps x11-utils x11-xserver-utils inotify-tools \
  imagemagick python3 python3-pytest

mkdir -p "$win"
if ! bash tools/build-windows.sh >"$win/build.log" 2>&1; then
  tail -n 40 "$win/build.log"
  echo "FAIL cross build (log: $win/build.log)"
  echo "0 passed, 1 failed"
  exit 1
fi
echo "cross build done: $win/Tolvane.scr"
status=0
bash tests/wine/run.sh "$win" | tee "$win/wine-summary.log" || status=1
bash tests/wine/monitors.sh "$win" | tee -a "$win/wine-summary.log" || status=1
passed=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$win/wine-summary.log" | awk '{s += $1} END {print s + 0}')
failed=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$win/wine-summary.log" | awk '{s += $3} END {print s + 0}')
echo "$passed passed, $failed failed"
exit "$status"
