#!/usr/bin/env bash
# Makes the release files in dist/: the Debian package, the Windows installer, the
# Windows zip and the browser page's zip, with SHA256SUMS over them. Each is built from a
# clean build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist
mkdir dist

# The Debian package, by dpkg-buildpackage from debian/. It writes its results beside the
# source tree, so it builds a copy of the tree (the files git knows or would add, so no
# build folder) in build-debian/ and leaves nothing outside the repository.
bash tools/install-deps.sh --build-deps
rm -rf build-debian
mkdir -p build-debian/tolvane
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do
    if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi  # not one deleted since
  done | tar -c --null -T - | tar -x -C build-debian/tolvane
(cd build-debian/tolvane && dpkg-buildpackage -us -uc -b --jobs-try=auto)
mv build-debian/tolvane_*.deb dist/

# The page from a clean build, for its zip.
rm -rf build-web
bash tools/web.sh
bash tools/package-windows.sh dist
# The page's files at the zip's top, so that a static host serves the unpacked folder as
# it is and Lively Wallpaper imports the zip itself.
version=$(bash tools/version.sh)
(cd build-web && zip -qrX "../dist/tolvane-web-$version.zip" . -x 'cmake/*')
(cd dist && sha256sum -- * >SHA256SUMS)
ls -l dist
