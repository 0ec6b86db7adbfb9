#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the native build's
# CTest suites (X11 ones under their own Xvfb), then each further stage in tools/stages/
# (sanitizers, fuzzers, static checks, the Windows build under Wine, the release files
# and their tests, the browser page), in name order. Each stage installs its own
# packages (tools/packages/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native
for stage in tools/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done
