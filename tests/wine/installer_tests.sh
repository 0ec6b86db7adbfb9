#!/usr/bin/env bash
# Runs the Wine tests of the Windows packages: SETUP_EXE, Tolvane-<version>-setup.exe for
# the version in CMakeLists.txt, and the Tolvane-<version>-win64.zip beside it. Installs,
# runs and uninstalls them on a fresh prefix and an own Xvfb; the prefix, the screenshots
# and the log go to build-win (or $TOLVANE_WIN_BUILD) as installer-prefix,
# installer-shots and installer-tests.xml (pytest's report). Further arguments go to
# pytest (-k to select tests by name). Exits with pytest's status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
setup=${1:?usage: installer_tests.sh SETUP_EXE [pytest argument ...]}
shift
root=$(cd "$here/../.." && pwd)
work=${TOLVANE_WIN_BUILD:-build-win}
[[ $work == /* ]] || work=$root/$work
# shellcheck source=tests/wine/session.sh
source "$here/session.sh"

version=$(bash "$root/tools/version.sh") || setup_failed "no version"
[ -f "$setup" ] || setup_failed "no $setup"
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")
[ "$(basename "$setup")" = "Tolvane-$version-setup.exe" ] ||
  setup_failed "$setup is not named for version $version"
zip=$(dirname "$setup")/Tolvane-$version-win64.zip
[ -f "$zip" ] || setup_failed "no $zip beside the setup"
mkdir -p "$work"

# The probe reads the installer's pages from its own process.
helpers "$work" probe

session_start "$work/installer-prefix"

rm -rf "$work/installer-shots"
session_run env TOLVANE_SETUP="$setup" TOLVANE_ZIP="$zip" \
  TOLVANE_VERSION="$version" TOLVANE_LICENSE="$root/LICENSE" TOLVANE_PROBE="$work/probe.exe" \
  TOLVANE_SHOTS="$work/installer-shots" \
  timeout -k 10 900 "${pytest[@]}" "$here/installer_tests.py" \
  --junitxml="$work/installer-tests.xml" "$@"
