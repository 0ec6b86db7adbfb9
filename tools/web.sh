#!/usr/bin/env bash
# Builds the browser page into build-web/: index.html beside its script and WebAssembly.
# With --serve it then serves the page on 127.0.0.1 (port $PORT, default 8000) and prints
# the address.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh emscripten cmake ninja-build python3
# Debian's emscripten runs its optimizer on the system's node, which finds Debian's acorn
# only here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web/cmake -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTOLVANE_WEB_DIR="$PWD/build-web" >/dev/null
cmake --build build-web/cmake
if [ "${1:-}" = --serve ]; then
  port=${PORT:-8000}
  echo "Tolvane in the browser: http://127.0.0.1:$port/"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
fi
