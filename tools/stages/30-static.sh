#!/usr/bin/env bash
# Static checks of the project's own sources: clang-tidy with the checks in .clang-tidy
# (run-clang-tidy over the files of the tidy preset's compile_commands.json) and cppcheck.
# Any finding fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash tools/install-deps.sh --for build static

start=$SECONDS
build=build-tidy  # the tidy preset's: configured only, every optional part on
cmake --preset tidy >/dev/null
# The Wayland protocols' client headers are generated at build time: make them first.
cmake --build "$build" --target tolvane_wayland_protocols >/dev/null

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# The sources of this tree, not those CMake generates in the build folder. Tests and
# benchmarks get the bug checks alone: the path-sensitive analyzer costs a minute per
# GoogleTest file there, and performance advice is for the product.
root=$(printf '%s' "$PWD" | sed 's/[][\.*^$+?(){}|]/\\&/g')
# run-clang-tidy prints each clang-tidy command it runs, then that run's findings, in
# colour: the logs keep the plain text.
tidy() {  # tidy LOG_NAME ARGS...
  run-clang-tidy -p "$build" -quiet -j2 "${@:2}" 2>"$logs/$1.err" |
    sed 's/\x1b\[[0-9;]*m//g' >"$logs/$1.log"
}
status=0
tidy tidy-product "^$root/(?!tests/|bench/|build)" || status=1
tidy tidy-tests -checks='-clang-analyzer-*,-performance-*' "^$root/(tests|bench)/" || status=1
product=$(grep -c '^clang-tidy' "$logs/tidy-product.log" || true)
tests=$(grep -c '^clang-tidy' "$logs/tidy-tests.log" || true)
if [ "$product" -eq 0 ]; then
  echo "static: no sources in $build/compile_commands.json"
  exit 1
fi
tidy_findings=$(cat "$logs"/tidy-*.log | grep -c ': \(warning\|error\):' || true)
if [ "$status" -ne 0 ] || [ "$tidy_findings" -ne 0 ]; then
  cat "$logs"/tidy-*.log | grep -v '^clang-tidy' || true
  grep -v 'warnings generated\|Suppressed\|header-filter\|^$' "$logs"/tidy-*.err || true
  status=1
fi
tidy_seconds=$((SECONDS - start))

# cppcheck reads every source directory, the Windows code included. getpwuid in a
# single-threaded test is not the reentrancy hazard that the POSIX library warns of.
cppcheck_status=0
cppcheck --enable=warning,performance,portability --error-exitcode=1 --inline-suppr \
  --std=c++20 --language=c++ --library=googletest --library=posix -I . -q -j2 \
  --suppress=getpwuidCalled:tests/test_settings.cpp \
  battle display settings shell ui tools platform fuzz tests bench >"$logs/cppcheck.log" 2>&1 ||
  cppcheck_status=$?
if [ "$cppcheck_status" -ne 0 ]; then
  cat "$logs/cppcheck.log"
  status=1
fi

echo "static: clang-tidy $product product + $tests test files, $tidy_findings findings" \
  "(${tidy_seconds}s); cppcheck $( [ "$cppcheck_status" -eq 0 ] && echo clean || echo FAILED )" \
  "($((SECONDS - start - tidy_seconds))s)"
exit "$status"
