#!/usr/bin/env bash
# Builds the Windows packages into OUT_DIR from build-win/Tolvane.scr (cross-built or
# brought up to date first): Tolvane-<version>-setup.exe, the installer made by makensis
# from packaging/windows/tolvane.nsi, and Tolvane-<version>-win64.zip with the saver,
# README.txt and LICENSE.txt (CR LF line ends). The version is the build's project().
set -euo pipefail
out=${1:?usage: package-windows.sh OUT_DIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
win=${TOLVANE_WIN_BUILD:-build-win}

bash tools/install-deps.sh g++-mingw-w64-x86-64-posix cmake ninja-build nsis zip
bash tools/build-windows.sh
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
[ -n "$version" ] || { echo "no CMAKE_PROJECT_VERSION in $win/CMakeCache.txt" >&2; exit 1; }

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
