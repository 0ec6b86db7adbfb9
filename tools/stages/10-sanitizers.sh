#!/usr/bin/env bash
# The whole native test suite and the soak run, built with AddressSanitizer (with its
# leak checker) and UndefinedBehaviorSanitizer, where any report fails the stage: signed
# overflow, bad shifts and float-to-integer conversions that overflow are faults even
# when the result looks right.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh --for build x11-tests

start=$SECONDS
# The asan preset (build-asan) holds the sanitizers' flags.
cmake --preset asan >/dev/null
cmake --build --preset asan
built=$((SECONDS - start))

# Reports go to files as well, so that one from a child process (the simulator run by
# its tests, a forked save) fails the stage even if the test that started it did not
# look at its output.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$logs/ubsan"
status=0
ctest --preset asan >"$logs/ctest.log" 2>&1 || status=$?
grep -E '^[0-9]+% tests passed|^Total Test time|\*\*\*' "$logs/ctest.log" || true
reports=$(find "$logs" -name 'asan.*' -o -name 'ubsan.*')
if [ -n "$reports" ]; then
  echo "sanitizer reports:"
  for r in $reports; do echo "--- $r"; cat "$r"; done
  status=1
fi
if [ "$status" -ne 0 ]; then
  cat "$logs/ctest.log"
  echo "sanitizers: FAILED"
  exit 1
fi
echo "sanitizers: $(grep -c 'Passed' "$logs/ctest.log") tests clean under ASan+LSan+UBSan" \
  "(build ${built}s, total $((SECONDS - start))s)"
