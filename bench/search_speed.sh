#!/usr/bin/env bash
# Times the conversion of camera-sized JPEGs against a bare decode of the same file, a batch's
# CPU time per picture, and the fast road against vipsthumbnail; every pair takes turns in the
# same run, so a change in the machine's load hits both sides.
#
#   bench/search_speed.sh FOLDER [RUNS]   (RUNS per command and photo, default 7; medians)
#   BUILD=build-release                   the build folder to take velkaro from
#   BASE=/path/to/an/older/velkaro        also time that tool in the same run and print ratios
#
# FOLDER gets the 12 MP and 24 MP photos of bench/make_test_photo.sh (made when missing).
#   exact   velkaro resize IN -o DIR --box 1000x1000 --sharpen 4 --kb 100 -j 1 -q
#   decode  djpeg -outfile /dev/null IN            (libjpeg-turbo's full decode, nothing else)
#   fast    the exact command with --fast
#   vips    vipsthumbnail IN --size 1000x1000 -o OUT[Q=75]   (shrinks on load, searches no size)
#   batch   velkaro resize -j 2 over 24 links to the 12 MP photo; CPU seconds per picture
# PSNR of the fast copy against the exact one comes from ImageMagick's compare.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
source bench/common.sh

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: bench/search_speed.sh FOLDER [RUNS]" >&2; exit 2; }
folder=$(realpath -m "$1")
runs=${2:-7}
build=${BUILD:-build-release}
velkaro=$(realpath "$build/velkaro")
base=${BASE:+$(realpath "$BASE")}
imagemagick=$(find_imagemagick)
compare=compare
[[ $imagemagick == *convert-im6.q16 ]] && compare=${imagemagick%convert-im6.q16}compare-im6.q16
for tool in djpeg vipsthumbnail "$compare" /usr/bin/time "$velkaro" $base; do
    command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/setup.sh --bench)" >&2; exit 2; }
done
[[ -s $folder/photo-4000x3000.jpg ]] || bench/make_test_photo.sh "$folder" --all >/dev/null
photos=("$folder/photo-4000x3000.jpg" "$folder/photo-6000x4000.jpg")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/exact" "$work/fast" "$work/base" "$work/vips"
box=(--box 1000x1000 --sharpen 4 --kb 100 -q)

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "runs: $runs per command and photo, taking turns; medians (wall s, CPU s, peak MiB)"
row() {  # row LABEL LOG [REFERENCE_LOG]
    local wall ref=""
    wall=$(median "$2" 1)
    [[ -n ${3:-} ]] && ref=$(ratio "$wall" "$(median "$3" 1)")
    printf '  %-34s %8s %8s %8s %8s\n' "$1" "$wall" "$(median "$2" 2)" \
        "$(awk -v k="$(median "$2" 3)" 'BEGIN { printf "%.1f", k / 1024 }')" "$ref"
}
for photo in "${photos[@]}"; do
    name=$(basename "$photo")
    rm -f "$work"/*.log
    for ((i = 0; i < runs; i++)); do
        timed "$work/decode.log" djpeg -outfile /dev/null "$photo"
        timed "$work/exact.log" "$velkaro" resize "$photo" -o "$work/exact" "${box[@]}" -j 1
        timed "$work/fast.log" "$velkaro" resize "$photo" -o "$work/fast" "${box[@]}" -j 1 --fast
        timed "$work/vips.log" vipsthumbnail "$photo" --size 1000x1000 -o "$work/vips/v.jpg[Q=75]"
        [[ -n $base ]] && timed "$work/base.log" "$base" resize "$photo" -o "$work/base" "${box[@]}" -j 1
    done
    printf '\n%s%38s %8s %8s %8s\n' "$name" wall cpu peak ratio
    row "decode (djpeg)" "$work/decode.log"
    row "exact / decode" "$work/exact.log" "$work/decode.log"
    [[ -n $base ]] && row "base / decode" "$work/base.log" "$work/decode.log"
    [[ -n $base ]] && row "exact / base" "$work/exact.log" "$work/base.log"
    row "vipsthumbnail" "$work/vips.log"
    row "fast / vipsthumbnail" "$work/fast.log" "$work/vips.log"
    copy=${name%.*}.jpg
    if [[ -n $base ]]; then
        cmp -s "$work/exact/$copy" "$work/base/$copy" && same=yes || same=NO
        echo "  exact copy byte-identical to base's: $same"
    fi
    psnr=$("$compare" -metric PSNR "$work/exact/$copy" "$work/fast/$copy" null: 2>&1 || true)
    echo "  PSNR of the fast copy against the exact one: $psnr dB"
done

mkdir -p "$work/batch"
for ((i = 1; i <= 24; i++)); do ln "${photos[0]}" "$work/batch/p$i.jpg" 2>/dev/null || cp "${photos[0]}" "$work/batch/p$i.jpg"; done
rm -f "$work"/*.log
for ((i = 0; i < runs; i++)); do
    rm -rf "$work/batch-out"
    timed "$work/batch.log" "$velkaro" resize "$work/batch" -o "$work/batch-out" "${box[@]}" -j 2
    if [[ -n $base ]]; then
        rm -rf "$work/batch-out"
        timed "$work/batchbase.log" "$base" resize "$work/batch" -o "$work/batch-out" "${box[@]}" -j 2
    fi
done
per_picture() { awk -v c="$(median "$1" 2)" 'BEGIN { printf "%.4f", c / 24 }'; }
printf '\nbatch of 24 x 12 MP, -j 2: wall %s s, CPU per picture %s s' \
    "$(median "$work/batch.log" 1)" "$(per_picture "$work/batch.log")"
if [[ -n $base ]]; then
    printf '; base: wall %s s, CPU per picture %s s; CPU ratio %s' \
        "$(median "$work/batchbase.log" 1)" "$(per_picture "$work/batchbase.log")" \
        "$(ratio "$(per_picture "$work/batch.log")" "$(per_picture "$work/batchbase.log")")"
fi
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
