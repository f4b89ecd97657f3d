#!/usr/bin/env bash
# Builds the reader fuzz targets (fuzz/<name>_fuzz.cpp) with clang (libFuzzer, AddressSanitizer,
# UBSan) into build-fuzz and, given a number of seconds, runs each on its seed corpus for that
# long.
#   scripts/fuzz.sh [seconds [name...]]   (default: build only, every target)
# With FUZZ_RUNS=N in the environment a target also stops after N executions.
# Seeds: fuzz/<name>_seeds.py writes them when present, tests/data/<name>/ is copied when
# present, and the PNG target also takes tests/data/pngsuite. Findings land in
# build-fuzz/findings/<name>/; the grown corpora in build-fuzz/corpus/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-0}
shift || true
if [ "$#" -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELKARO_TESTS=OFF -DVELKARO_BENCH=OFF -DVELKARO_TESTER=OFF -DVELKARO_WERROR=OFF \
  "-DCMAKE_C_FLAGS=$sanitize -fsanitize=fuzzer-no-link" \
  "-DCMAKE_CXX_FLAGS=$sanitize -fsanitize=fuzzer-no-link" >/dev/null
cmake --build build-fuzz --target velkaro_core --parallel "$(nproc)"

libs=$(pkg-config --libs libpng libjpeg zlib lcms2 libheif libwebp libwebpdemux libjxl libjxl_threads)
for target in "${targets[@]}"; do
  # shellcheck disable=SC2086
  clang++ -std=c++20 $sanitize -fsanitize=fuzzer -I. -Iinclude "fuzz/${target}_fuzz.cpp" \
    build-fuzz/libvelkaro_core.a $libs -lpthread -o "build-fuzz/${target}_fuzz"
done

# Inputs that once failed are replayed first (fuzz/regressions/<name>/, with how they failed
# in their names).
for target in "${targets[@]}"; do
  if [ -d "fuzz/regressions/$target" ]; then
    "build-fuzz/${target}_fuzz" -rss_limit_mb=2048 -timeout=10 fuzz/regressions/"$target"/* 2>&1 |
      grep -E "^(Executed|==[0-9]+==ERROR)"
  fi
done

[ "$seconds" -gt 0 ] || exit 0

# The seed writers need Pillow, which scripts/setup.sh installs for Debian's own interpreter.
python=python3
if [ -x /usr/bin/python3 ]; then python=/usr/bin/python3; fi
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
  if [ "$target" = png ]; then cp -n tests/data/pngsuite/*.png build-fuzz/corpus/png/; fi
  if [ -f "fuzz/${target}_seeds.py" ]; then "$python" "fuzz/${target}_seeds.py" "build-fuzz/corpus/$target"; fi
  if [ -d "tests/data/$target" ]; then cp -n tests/data/"$target"/* "build-fuzz/corpus/$target/" 2>/dev/null || true; fi

  echo "== ${target}_fuzz for ${seconds}s"
  # Leaks inside the readers' libraries are theirs (fuzz/library_findings); ours still stop it.
  export LSAN_OPTIONS="suppressions=$PWD/fuzz/library_leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  # The readers built on libraries allocate much; without the allocation stacks and with a
  # smaller quarantine the runs go about 40 % faster (replay a finding with the defaults).
  export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:quarantine_size_mb=16}
  log="build-fuzz/${target}_fuzz.log"
  "build-fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} -print_final_stats=1 -artifact_prefix="build-fuzz/findings/${target}/" \
    "build-fuzz/corpus/${target}" >"$log" 2>&1 || status=1
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY|Done )" "$log" || true
  grep -E "^==[0-9]+==ERROR|Test unit written" "$log" || true
done
exit $status
