#!/usr/bin/env bash
# The browser page: built by tools/web.sh, then driven in Debian's headless Chromium by
# tests/web (node's test runner and playwright-core), which holds its pixels against
# tolvane-sim's, built here from the same sources; then the page's benchmark, once.
# Any failing test fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh --for web web-tests

start=$SECONDS
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
step() {  # step NAME COMMAND...: quiet, with its log shown when it fails
  if ! "${@:2}" >"$logs/$1.log" 2>&1 </dev/null; then
    tail -n 40 "$logs/$1.log"
    echo "web: FAILED ($1)"
    exit 1
  fi
}

step page bash tools/web.sh
# The simulator alone, from these sources, without the rest of the native build.
sim=build-web-sim  # the web-sim preset's
step sim-configure cmake --preset web-sim
step sim cmake --build --preset web-sim
export TOLVANE_WEB_DIR=build-web TOLVANE_SIM=$sim/tolvane-sim
step npm bash -c 'cd tests/web && npm ci --no-audit --no-fund --loglevel=error'
built=$((SECONDS - start))

status=0
(cd tests/web && node --test --test-timeout=120000) >"$logs/tests.log" 2>&1 </dev/null || status=$?
tested=$((SECONDS - start - built))
if [ "$status" -ne 0 ]; then
  cat "$logs/tests.log"
  echo "web: FAILED"
  exit 1
fi
# The runner's closing summary: tests, suites, pass, fail, cancelled, skipped, todo, time.
grep -E '^# (tests|suites|pass|fail|cancelled|skipped|todo|duration_ms) ' "$logs/tests.log"

(cd tests/web && node bench.mjs 3) </dev/null
echo "web: tests passed (build ${built}s, tests ${tested}s, total $((SECONDS - start))s)"
