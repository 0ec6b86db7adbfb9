#!/usr/bin/env bash
# Runs the Wine tests of the Tolvane.scr in BUILD_DIR: builds the probe helper beside it
# and, in BUILD_DIR/doubles, a copy of the saver with stand-ins for the system's password
# libraries beside it, where Windows looks first (tests/wine/Makefile); makes a fresh Wine
# prefix there, starts an own Xvfb on a free display, runs wine_tests.py under pytest
# (further arguments go to pytest: -k dialog selects the tests whose name or title holds
# "dialog") and stops Wine and Xvfb again, also on failure. Exits with pytest's status;
# its report is also in BUILD_DIR/wine-tests.xml.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [pytest argument ...]}" && pwd)
shift
# shellcheck source=tests/wine/session.sh
source "$here/session.sh"

[ -f "$build/Tolvane.scr" ] || setup_failed "no $build/Tolvane.scr"
helpers "$build" probe doubles

session_start "$build/wineprefix"

rm -rf "$build/wine-shots"
session_run env TOLVANE_SCR="$build/Tolvane.scr" TOLVANE_PROBE="$build/probe.exe" \
  TOLVANE_DOUBLES="$build/doubles" TOLVANE_SHOTS="$build/wine-shots" \
  timeout -k 10 900 "${pytest[@]}" "$here/wine_tests.py" --junitxml="$build/wine-tests.xml" "$@"
