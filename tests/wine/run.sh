#!/usr/bin/env bash
# Runs the Wine tests of the Tolvane.scr in BUILD_DIR: builds the probe helper beside it
# and, in BUILD_DIR/doubles, a copy of the saver with stand-ins for the system's password
# libraries beside it, where Windows looks first; makes a fresh Wine prefix there, starts
# an own Xvfb on a free display, runs wine_tests.py under pytest (further arguments go to
# pytest: -k dialog selects the tests whose name holds "dialog") and stops Wine and Xvfb
# again, also on failure. The last line is "N passed, M failed".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR [pytest argument ...]}" && pwd)
shift
# shellcheck source=tests/wine/session.sh
source "$here/session.sh"

[ -f "$build/Tolvane.scr" ] || setup_failed "no $build/Tolvane.scr"

# The helpers, cross-built: the probe, and the password-library doubles (PASSWORD.CPL,
# MPR.DLL) beside a copy of the saver.
probe=$build/probe.exe
doubles=$build/doubles
mkdir -p "$doubles"
cross "$probe" "$here/probe.cpp" -municode -lgdi32
cross "$doubles/PASSWORD.CPL" "$here/password_double.cpp" -shared
cross "$doubles/MPR.DLL" "$here/mpr_double.cpp" -shared
cp "$build/Tolvane.scr" "$doubles/Tolvane.scr"

session_start "$build/wineprefix"

rm -rf "$build/wine-shots"
session_run "$build/wine-tests.log" env TOLVANE_SCR="$build/Tolvane.scr" TOLVANE_PROBE="$probe" \
  TOLVANE_DOUBLES="$doubles" TOLVANE_SHOTS="$build/wine-shots" TOLVANE_LOG="$build/wine-tests.log" \
  timeout -k 10 900 "${pytest[@]}" "$here/wine_tests.py" "$@"
