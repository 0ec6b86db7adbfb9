#!/usr/bin/env bash
# The release files, made as tools/release.sh makes them and tested as a user meets them:
# the Debian package installed, checked and removed with dpkg; the Windows installer run
# in both modes under Wine. The last line of each test is "N passed, M failed".
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 fonts-wine \
  fonts-ipafont-gothic xvfb xdotool x11-apps x11-utils imagemagick python3 python3-pytest nsis \
  zip lintian debhelper
bash tools/release.sh >dist.log 2>&1 || {
  tail -n 40 dist.log
  echo "FAIL release build (log: dist.log)"
  exit 1
}
(cd dist && sha256sum --quiet -c SHA256SUMS)
ls dist
bash tests/package/deb_test.sh dist/tolvane_*_amd64.deb
bash tests/wine/installer_tests.sh dist/Tolvane-*-setup.exe
