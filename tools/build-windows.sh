#!/usr/bin/env bash
# Cross-builds build-win/Tolvane.scr with mingw-w64 (the windows preset): the icons come
# from the native build's tolvane-icons, then the mingw toolchain file builds the rest.
# Ninja rebuilds only what changed, so a second run is quick. TOLVANE_NATIVE_BUILD and
# TOLVANE_WIN_BUILD put either build in another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${TOLVANE_NATIVE_BUILD:-build}
win=${TOLVANE_WIN_BUILD:-build-win}

[ -f "$native/CMakeCache.txt" ] || cmake --preset native -B "$native"
cmake --build "$native" --target tolvane-icons
mkdir -p "$win/icons"
"$native/tolvane-icons" "$win/icons"
cmake --preset windows -B "$win" -DTOLVANE_ICON_DIR="$PWD/$win/icons"
cmake --build "$win"
