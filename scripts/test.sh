#!/usr/bin/env bash
# Builds three flavours and runs every test in each through CTest: optimised,
# AddressSanitizer + UndefinedBehaviorSanitizer, and ThreadSanitizer (without the Qt tester);
# then the 32-bit and 64-bit Windows builds, tested under wine (scripts/windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

for flavour in release asan tsan; do
  echo "== $flavour build"
  scripts/build.sh "$flavour"
  echo "== $flavour tests"
  ctest --test-dir "build-$flavour" --output-on-failure --parallel "$(nproc)"
done

echo "== windows builds"
scripts/windows.sh
