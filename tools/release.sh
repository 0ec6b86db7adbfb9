#!/usr/bin/env bash
# Makes the release files in dist/: the Debian package, the Windows installer and the
# Windows zip, with SHA256SUMS over them. Each is built from a clean build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf dist
mkdir dist
bash tools/package-deb.sh dist
bash tools/package-windows.sh dist
(cd dist && sha256sum -- * >SHA256SUMS)
ls -l dist
