#!/usr/bin/env bash
# Builds the browser page into build-web/: index.html beside its script and WebAssembly,
# its manifest, icons (drawn by a native tolvane-icons, built in build-web-icons/) and
# service worker.
# With --serve it then serves the page on 127.0.0.1 (port $PORT, default 8000) and prints
# the address. It installs nothing (the Debian package's build runs it): what it needs is
# tools/packages/web.txt, which `bash tools/install-deps.sh --for web` installs.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in emcc cmake ninja c++ pkg-config; do
  command -v "$tool" >/dev/null ||
    { echo "web.sh: no $tool here: bash tools/install-deps.sh --for web" >&2; exit 1; }
done
# The presets web (emscripten's toolchain, with the NODE_PATH its optimizer needs to find
# Debian's acorn) and web-icons (native) in CMakePresets.json.
cmake --preset web >/dev/null
cmake --build --preset web
cmake --preset web-icons >/dev/null
cmake --build --preset web-icons >/dev/null
build-web-icons/tolvane-icons --web build-web
# The service worker names its cache after everything it caches: a new build, a new cache.
version=$(cd build-web && find . -maxdepth 1 -type f ! -name sw.js ! -name tolvane-core-wasm.js \
  | LC_ALL=C sort | xargs cat | sha256sum | cut -c1-16)
sed "s/@VERSION@/$version/" platform/web/sw.js >build-web/sw.js
# The .wasm's bytes in a script, for a page opened as a file, which may not fetch it.
printf 'window.TolvaneWasm = "%s";\n' "$(base64 -w0 build-web/tolvane-core.wasm)" \
  >build-web/tolvane-core-wasm.js
if [ "${1:-}" = --serve ]; then
  port=${PORT:-8000}
  echo "Tolvane in the browser: http://127.0.0.1:$port/"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web
fi
