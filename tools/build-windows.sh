#!/usr/bin/env bash
# Cross-builds build-win/Tolvane.scr with mingw-w64: the icons come from the native
# build's tolvane-icons, then the mingw toolchain file builds the rest. Ninja rebuilds
# only what changed, so a second run is quick.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${TOLVANE_NATIVE_BUILD:-build}
win=${TOLVANE_WIN_BUILD:-build-win}

[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -G Ninja
cmake --build "$native" --target tolvane-icons
mkdir -p "$win/icons"
"$native/tolvane-icons" "$win/icons"
cmake -S . -B "$win" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DTOLVANE_ICON_DIR="$PWD/$win/icons"
cmake --build "$win"
