#!/usr/bin/env bash
# Builds the decoder fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) into
# build-fuzz and, given a number of seconds, runs each on its seed corpus for that long.
#   scripts/fuzz.sh [seconds]        (default: build only)
# Findings land in build-fuzz/findings/<target>/; the grown corpora in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-0}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF -DVELKARO_TESTER=OFF -DVELKARO_WERROR=OFF \
  "-DCMAKE_C_FLAGS=$sanitize -fsanitize=fuzzer-no-link" \
  "-DCMAKE_CXX_FLAGS=$sanitize -fsanitize=fuzzer-no-link" >/dev/null
cmake --build build-fuzz --target velkaro_core --parallel "$(nproc)"

libs=$(pkg-config --libs libpng libjpeg zlib lcms2)
for target in png bmp; do
  # shellcheck disable=SC2086
  clang++ -std=c++20 $sanitize -fsanitize=fuzzer -I. -Iinclude "fuzz/${target}_fuzz.cpp" \
    build-fuzz/libvelkaro_core.a $libs -lpthread -o "build-fuzz/${target}_fuzz"
done

# Inputs that once failed are replayed first (fuzz/regressions/<target>/, with how they failed
# in their names).
for target in png bmp; do
  if [ -d "fuzz/regressions/$target" ]; then
    "build-fuzz/${target}_fuzz" -rss_limit_mb=2048 -timeout=10 fuzz/regressions/"$target"/* 2>&1 |
      grep -E "^(Executed|==[0-9]+==ERROR)"
  fi
done

[ "$seconds" -gt 0 ] || exit 0

corpus=${VELKARO_CORPUS_DIR:-../shared/corpus}
mkdir -p build-fuzz/corpus/png build-fuzz/corpus/bmp build-fuzz/findings/png build-fuzz/findings/bmp
if [ -d "$corpus/pngsuite/png" ]; then cp -n "$corpus"/pngsuite/png/*.png build-fuzz/corpus/png/; fi
# BMP seeds: one option byte followed by a small file of each kind the reader knows.
python3 fuzz/bmp_seeds.py build-fuzz/corpus/bmp

status=0
for target in png bmp; do
  echo "== ${target}_fuzz for ${seconds}s"
  log="build-fuzz/${target}_fuzz.log"
  "build-fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/${target}/" \
    "build-fuzz/corpus/${target}" >"$log" 2>&1 || status=1
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|Done )" "$log" || true
  grep -E "^==[0-9]+==ERROR|Test unit written" "$log" || true
done
exit $status
