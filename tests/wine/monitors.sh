#!/usr/bin/env bash
# Runs the several-monitor Wine tests of the Tolvane.scr in BUILD_DIR (monitor_tests.py)
# on an own Xvfb whose screen the tests lay out as monitors with xrandr, in a fresh prefix
# of its own that reads those monitors through Xinerama. Builds the helpers where they are
# not up to date. Further arguments go to pytest. Exits with pytest's status; its report
# is also in BUILD_DIR/wine-monitor-tests.xml.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: monitors.sh BUILD_DIR [pytest argument ...]}" && pwd)
shift
# shellcheck source=tests/wine/session.sh
source "$here/session.sh"

[ -f "$build/Tolvane.scr" ] || setup_failed "no $build/Tolvane.scr"
helpers "$build" probe doubles

# The union of every layout the tests make, in X root pixels.
session_start "$build/wineprefix-monitors" 2304x1024
# Wine reads each monitor from Xinerama, which the server builds from the RandR monitor
# objects; its RandR path would see one big output, and its XVidMode path crashes with
# several monitors.
for value in UseXRandR UseXVidMode; do
  timeout 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v "$value" /t REG_SZ /d N /f \
    >/dev/null 2>&1 || setup_failed "cannot set $value"
done

rm -rf "$build/wine-shots-monitors"
session_run env TOLVANE_SCR="$build/Tolvane.scr" TOLVANE_PROBE="$build/probe.exe" \
  TOLVANE_DOUBLES="$build/doubles" TOLVANE_SHOTS="$build/wine-shots-monitors" \
  timeout -k 10 600 "${pytest[@]}" "$here/monitor_tests.py" \
  --junitxml="$build/wine-monitor-tests.xml" "$@"
