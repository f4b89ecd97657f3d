#!/usr/bin/env bash
# Times the whole conversion of HEIC, WebP, AVIF and JPEG XL photos against vipsthumbnail,
# which decodes them with the same libraries, the two taking turns on each photo.
#
#   bench/newer_formats.sh FOLDER [RUNS]   (RUNS per tool and photo, default 7; medians)
#   BUILD=build-release                    the build folder to take velkaro from
#
# FOLDER gets the 12 MP photo of bench/make_test_photo.sh (made when missing) coded by each
# format's encoder: HEIC (heif-enc -q 50, one HEVC picture), lossy WebP (cwebp -q 80), AVIF
# (avifenc -s 6) and JPEG XL (cjxl -d 1). When the shared corpus is there, its iPhone HEIC (a
# grid of 512 x 512 HEVC tiles) is timed too. The commands, all fitting into 1000 x 1000:
#   velkaro  velkaro resize IN -o DIR --box 1000x1000 --sharpen 4 --kb 100 -j 1 -q
#   vips     vipsthumbnail IN --size 1000x1000 -o OUT[Q=75]   (searches no size)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
source bench/common.sh

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: bench/newer_formats.sh FOLDER [RUNS]" >&2; exit 2; }
folder=$(realpath -m "$1")
runs=${2:-7}
build=${BUILD:-build-release}
velkaro=$build/velkaro
for tool in heif-enc cwebp avifenc cjxl vipsthumbnail /usr/bin/time "$velkaro"; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup.sh --bench)" >&2; exit 2; }
done

source_photo=$folder/photo-4000x3000.jpg
[[ -s $source_photo ]] || bench/make_test_photo.sh "$folder" --all >/dev/null
encode() {  # encode OUT COMMAND...: runs the encoder once, keeps the file
    local out=$1
    shift
    [[ -s $out ]] || "$@" >/dev/null 2>&1
    echo "$out"
}
photos=(
    "$(encode "$folder/photo-4000x3000.heic" heif-enc -q 50 "$source_photo" -o "$folder/photo-4000x3000.heic")"
    "$(encode "$folder/photo-4000x3000.webp" cwebp -q 80 "$source_photo" -o "$folder/photo-4000x3000.webp")"
    "$(encode "$folder/photo-4000x3000.avif" avifenc -s 6 "$source_photo" "$folder/photo-4000x3000.avif")"
    "$(encode "$folder/photo-4000x3000.jxl" cjxl -d 1 "$source_photo" "$folder/photo-4000x3000.jxl")"
)
iphone=${VELKARO_CORPUS_DIR:-../shared/corpus}/modern/IMG_5195.HEIC
[[ -s $iphone ]] && photos+=("$(realpath "$iphone")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peer:    $(vips --version); runs: $runs per tool and photo, taking turns; medians"
printf '\n%-22s %-8s %8s %8s %10s %10s\n' photo tool wall_s cpu_s peak_MiB "time/vips"
for photo in "${photos[@]}"; do
    name=$(basename "$photo")
    rm -f "$work"/*.log
    for ((i = 0; i < runs; i++)); do
        timed "$work/velkaro.log" "$velkaro" resize "$photo" -o "$work/out" --box 1000x1000 \
            --sharpen 4 --kb 100 -j 1 -q
        timed "$work/vips.log" vipsthumbnail "$photo" --size 1000x1000 -o "$work/out/vips.jpg[Q=75]"
    done
    vips_wall=$(median "$work/vips.log" 1)
    for tool in velkaro vips; do
        wall=$(median "$work/$tool.log" 1)
        printf '%-22s %-8s %8s %8s %10s %10s\n' "$name" "$tool" "$wall" \
            "$(median "$work/$tool.log" 2)" \
            "$(awk -v k="$(median "$work/$tool.log" 3)" 'BEGIN { printf "%.1f", k / 1024 }')" \
            "$(ratio "$wall" "$vips_wall")"
    done
done
