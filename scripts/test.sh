#!/usr/bin/env bash
# Builds three flavours and runs every test in each through CTest: optimised,
# AddressSanitizer + UndefinedBehaviorSanitizer, and ThreadSanitizer (without the Qt tester);
# then the 32-bit and 64-bit Windows builds, tested under wine (scripts/windows.sh).
# After each run it lists the tests skipped and why (scripts/skipped_tests.py); with
# VELKARO_UNEXPECTED_SKIPS set to a regular expression, a skip whose reason matches it fails
# the run (.ci/run names what CI's own set-up provides).
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
# detect_stack_use_after_return: a pointer kept to a function's locals after it returned (as a
# library keeps the settings it was given) is caught where our code reads it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for flavour in release asan tsan; do
  echo "== $flavour build"
  scripts/build.sh "$flavour"
  echo "== $flavour tests"
  junit="$PWD/build-$flavour/ctest-junit.xml"
  rm -f "$junit"
  status=0
  # Passing tests keep their whole output in the JUnit file: skips inside a program show there.
  ctest --test-dir "build-$flavour" --output-on-failure --parallel "$(nproc)" \
    --output-junit "$junit" --test-output-size-passed 1048576 || status=$?
  python3 scripts/skipped_tests.py "$junit" \
    ${VELKARO_UNEXPECTED_SKIPS:+--fail-on "$VELKARO_UNEXPECTED_SKIPS"} || status=1
  [ "$status" -eq 0 ] || exit "$status"
done

echo "== windows builds"
scripts/windows.sh
