#!/usr/bin/env bash
# Runs the readers under valgrind's memcheck: every test program of tests/formats (the
# velkaro_formats_*, _bmp_*, _png_*, _jpeg_* and _toolkit_* executables), then
# `velkaro decode` on every picture file in the folders (or files) given (default: samples/
# and tests/data/ when present). Uses a plain Debug build in build-memcheck/ (configured and
# built when needed; sanitizers would hide what memcheck looks for). scripts/memcheck.supp
# excuses the test framework's printing of parameter padding, nothing else.
#   scripts/memcheck.sh [FOLDER...]
#   scripts/memcheck.sh --decode-with VELKARO FOLDER...
#                       only the pictures, decoded by the velkaro program given (an
#                       unsanitized build; the test command runs the newer formats' fixtures so)
# Exit status: 0 no memcheck report and every test passed; 1 a memcheck report or a test
# failure; 2 valgrind missing (scripts/setup.sh installs it). A picture that does
# not load is listed and counted but is not a failure: hostile files are meant to fail
# cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v valgrind >/dev/null; then
  echo "memcheck: valgrind is missing; run scripts/setup.sh" >&2
  exit 2
fi

tests=()
velkaro=build-memcheck/velkaro
if [ "${1:-}" = --decode-with ]; then
  velkaro=$2
  shift 2
else
  # Test programs are named velkaro_<folder>_<name> after tests/<...>/<folder>/<name>.cpp.
  while IFS= read -r source; do
    folder=$(basename "$(dirname "$source")")
    tests+=("velkaro_${folder}_$(basename "$source" .cpp)")
  done < <(find tests/formats -name '*_test.cpp' | sort)
  cmake -S . -B build-memcheck -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELKARO_TESTER=OFF \
    -DVELKARO_BENCH=OFF -DVELKARO_SANITIZE=OFF -DVELKARO_TSAN=OFF >/dev/null
  cmake --build build-memcheck --parallel 2 --target velkaro "${tests[@]}" >/dev/null
fi

folders=("$@")
if [ "${#folders[@]}" -eq 0 ]; then
  for folder in samples tests/data; do [ -d "$folder" ] && folders+=("$folder"); done
fi
pictures=()
if [ "${#folders[@]}" -gt 0 ]; then
  while IFS= read -r -d '' file; do pictures+=("$file"); done < <(
    find "${folders[@]}" -type f -regextype posix-extended -iregex \
      '.*\.(jpe?g|jpe|jfif|png|bmp|dib|rle|gif|tiff?|pcx|dcx|tga|targa|vda|icb|vst|ico|cur|psd|pbm|pgm|ppm|pnm|wbmp|heic|heif|hif|avif|webp|jxl)' \
      -print0 | sort -z)
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

reports=0 test_failures=0 not_loaded=0
# Runs one command under memcheck; prints a line and counts the outcome. The log's error
# summary tells a memcheck report apart from the program's own failure.
run() {
  local label=$1 kind=$2
  shift 2
  local log="$scratch/log" status=0
  valgrind --tool=memcheck --error-exitcode=1 --track-origins=yes --leak-check=full \
    --suppressions=scripts/memcheck.supp --log-file="$log" "$@" >"$scratch/out" 2>&1 ||
    status=$?
  local errors
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1)
  if [ "${errors:-1}" != 0 ]; then
    reports=$((reports + 1))
    echo "REPORT   $label (${errors:-?} errors)"
    sed 's/^/    /' "$log"
  elif [ "$status" -ne 0 ] && [ "$kind" = test ]; then
    test_failures=$((test_failures + 1))
    echo "FAILED   $label (exit $status)"
    sed 's/^/    /' "$scratch/out"
  elif [ "$status" -ne 0 ]; then
    not_loaded=$((not_loaded + 1))
    echo "no load  $label (exit $status, no memcheck report)"
  else
    echo "clean    $label"
  fi
}

# Valgrind computes x87 extended precision in 64-bit doubles, so tests that pin results of
# long double arithmetic cannot hold under it; they are left out (the other builds run them).
declare -A skipped=([velkaro_jpeg_jpegwrite_test]=JpegWrite.ProgressReportsTruncatedPercentagesOnce)
for test in "${tests[@]}"; do
  filter=()
  if [ -n "${skipped[$test]:-}" ]; then
    echo "skipped  ${skipped[$test]} (needs 80-bit long double)"
    filter=("--gtest_filter=-${skipped[$test]}")
  fi
  run "$test" test "build-memcheck/tests/$test" "${filter[@]}"
done
for picture in "${pictures[@]}"; do
  run "$picture" picture "$velkaro" decode "$picture" "$scratch/decoded.png"
done

echo "memcheck: ${#tests[@]} test programs, ${#pictures[@]} pictures; $reports with memcheck reports, $test_failures test failures, $not_loaded pictures not loaded"
[ "$reports" -eq 0 ] && [ "$test_failures" -eq 0 ]
