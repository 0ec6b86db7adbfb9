#!/usr/bin/env bash
# Builds the Windows packages into OUT_DIR from build-win/Tolvane.scr (cross-built or
# brought up to date first): Tolvane-<version>-setup.exe, the installer made by makensis
# from packaging/windows/tolvane.nsi, and Tolvane-<version>-win64.zip with the saver,
# README.txt and LICENSE.txt (CR LF line ends). The version is project()'s (tools/version.sh).
set -euo pipefail
out=${1:?usage: package-windows.sh OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
win=${TOLVANE_WIN_BUILD:-build-win}

bash tools/install-deps.sh --for build windows
bash tools/build-windows.sh
version=$(bash tools/version.sh)

makensis -V2 -WX -DVERSION="$version" -DBUILD_DIR="$PWD/$win" -DOUT_DIR="$out" \
  packaging/windows/tolvane.nsi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$win/Tolvane.scr" "$stage/"
sed "s/@VERSION@/$version/; s/\$/\r/" packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
zip="$out/Tolvane-$version-win64.zip"
rm -f "$zip"
(cd "$stage" && zip -q -X "$zip" Tolvane.scr README.txt LICENSE.txt)
echo "$out/Tolvane-$version-setup.exe"
echo "$zip"
