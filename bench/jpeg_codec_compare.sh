#!/usr/bin/env bash
# Times the library's JPEG decode and encode (bench/jpeg_bench) against the codec's own
# command-line tools, djpeg and cjpeg, on the same pictures in the same run, and prints the
# ratios (library time / tool time; below 1 means the library is faster).
#   bench/jpeg_codec_compare.sh [build folder]        (default build-release)
# The tools' times include starting the process and reading or writing the PPM side
# (to /dev/null); the library's do not, so ratios slightly favour the library.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-release}
bench="$build/bench/jpeg_bench"
[[ -x "$bench" ]] || { echo "missing $bench (build the release flavour first)" >&2; exit 2; }
command -v djpeg >/dev/null && command -v cjpeg >/dev/null ||
    { echo "djpeg/cjpeg not found (package libjpeg-turbo-progs)" >&2; exit 2; }

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

VELKARO_JPEG_BENCH_DATA="$data" "$bench" --benchmark_format=csv >"$data/bench.csv" 2>/dev/null
# Median real and CPU milliseconds of one benchmark.
library_ms() {
    awk -F, -v name="$1" 'index($1, name) && index($1, "_median") { print $3, $4 }' "$data/bench.csv"
}
read -r decode_real decode_cpu < <(library_ms BM_JpegDecode24MP)
read -r encode_real encode_cpu < <(library_ms BM_JpegEncode1000x750Q75)

# Median over 5 samples of (real, CPU) milliseconds per run, each sample `runs` runs long.
tool_ms() {
    local runs=$1; shift
    local samples=()
    local me=$BASHPID  # this shell: the tools are its children, their CPU time lands here
    for _ in 1 2 3 4 5; do
        local start_real start_cpu end_real end_cpu
        start_real=$(date +%s%N)
        start_cpu=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$me/stat)
        for ((i = 0; i < runs; i++)); do "$@" >/dev/null; done
        end_real=$(date +%s%N)
        end_cpu=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$me/stat)
        local ticks
        ticks=$(getconf CLK_TCK)
        samples+=("$(awk -v r=$((end_real - start_real)) -v c=$((end_cpu - start_cpu)) \
            -v n="$runs" -v t="$ticks" 'BEGIN { printf "%.3f %.3f", r / 1e6 / n, c * 1000 / t / n }')")
    done
    printf '%s\n' "${samples[@]}" | sort -n -k1,1 | sed -n 3p
}
read -r djpeg_real djpeg_cpu < <(tool_ms 3 djpeg -outfile /dev/null "$data/photo.jpg")
read -r cjpeg_real cjpeg_cpu < <(tool_ms 30 cjpeg -quality 75 -outfile /dev/null "$data/small.ppm")

report() {
    awk -v what="$1" -v lr="$2" -v lc="$3" -v tr="$4" -v tc="$5" -v tool="$6" 'BEGIN {
        printf "%-34s library %8.1f ms (cpu %8.1f)  %-5s %8.1f ms (cpu %8.1f)  ratio %.2f (cpu %.2f)\n",
            what, lr, lc, tool, tr, tc, lr / tr, (tc > 0 ? lc / tc : 0) }'
}
report "decode 6000x4000 (q90 source)" "$decode_real" "$decode_cpu" "$djpeg_real" "$djpeg_cpu" djpeg
report "encode 1000x750 at quality 75" "$encode_real" "$encode_cpu" "$cjpeg_real" "$cjpeg_cpu" cjpeg
