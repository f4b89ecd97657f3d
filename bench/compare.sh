#!/usr/bin/env bash
# Times Velkaro against two peers on every picture in a folder, in the same run, the tools
# taking turns (ours, peer, ours, peer, ...) so that a change in the machine's load hits both.
#
#   bench/compare.sh FOLDER [RUNS]          (RUNS per tool and picture, default 5)
#   BUILD=build-release                     the build folder to take velkaro and resample_bench from
#
# 1. The whole conversion: fit into a 1000 × 1000 box, sharpen 4, about 100 KB.
#      ours:  velkaro resize FILE -o DIR --box 1000x1000 --sharpen 4 --kb 100 -j 1
#             (one process per picture: start-up, load, resample, sharpen, quality search, write)
#      peer:  ImageMagick: convert FILE -filter Lanczos -resize 1000x1000 -define jpeg:extent=100kb OUT
#             (its own thread count; its CPU time is printed beside the wall time)
#    Each run is timed by /usr/bin/time (wall, user + system CPU, peak resident memory).
# 2. The 24-bit Lanczos3 resample alone, on the same pixels.
#      ours:  resample_bench's BM_PhotoLanczos3 (the picture decoded by our loader beforehand,
#             untimed; the time is the resample alone, per iteration, as Google Benchmark reports it)
#      peer:  vips resize IN.v OUT.v SCALE --vscale VSCALE --kernel lanczos3, one process, with
#             VIPS_CONCURRENCY=1 (one thread, like ours) and with its default threads; IN.v is
#             the picture decoded by vips beforehand. The process time includes vips's start-up,
#             mapping IN.v and writing OUT.v, so "vips start-up" is timed too (the same command on
#             a 60 × 40 picture) and a second ratio leaves it out.
#    Beforehand the script checks that our loader and vips decode the picture to the same
#    pixels (ImageMagick's compare: the number of pixels that differ).
#    vips shrinks by an integer factor first when the scale allows (its default --gap 2), which
#    does less arithmetic than a Lanczos3 over every pixel; --gap 0 (a full Lanczos3, the same
#    work as ours) is timed too.
# Installs nothing; scripts/setup.sh --bench installs the peers.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || $# -gt 2 ]]; then
    echo "usage: bench/compare.sh FOLDER [RUNS]" >&2
    exit 2
fi
folder=$1
runs=${2:-5}
build=${BUILD:-build-release}

missing=()
[[ -x /usr/bin/time ]] || missing+=("/usr/bin/time: Debian package time (apt-get install time)")
source bench/common.sh
imagemagick=$(find_imagemagick)
[[ -n $imagemagick ]] || missing+=("ImageMagick: scripts/setup.sh --bench (package imagemagick)")
# Its pixel comparison: "magick compare" for version 7, else the compare program beside it.
compare=(compare)
case $imagemagick in
    *convert-im6.q16) compare=("${imagemagick%convert-im6.q16}compare-im6.q16") ;;
    *magick) compare=("$imagemagick" compare) ;;
esac
command -v vips >/dev/null && command -v vipsheader >/dev/null ||
    missing+=("vips: scripts/setup.sh --bench (package libvips-tools)")
[[ -x $build/velkaro ]] || missing+=("$build/velkaro: scripts/build.sh release")
[[ -x $build/bench/resample_bench ]] ||
    missing+=("$build/bench/resample_bench: scripts/build.sh release")
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "missing:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 2
fi

shopt -s nullglob nocaseglob
photos=("$folder"/*.{jpg,jpeg,png,bmp,tif,tiff})
shopt -u nocaseglob
[[ ${#photos[@]} -gt 0 ]] || { echo "no pictures in $folder" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peers:   $("$imagemagick" -version | head -1 | sed 's/ https.*//'); $(vips --version)"
echo "runs:    $runs per tool and picture, taking turns; figures are medians"

"$imagemagick" -size 60x40 xc:gray "$work/tiny.png"
vips copy "$work/tiny.png" "$work/tiny.v"


for photo in "${photos[@]}"; do
    name=$(basename "$photo")
    stem=${name%.*}
    read -r width height < <(vipsheader -f width "$photo" | tr '\n' ' '; vipsheader -f height "$photo")
    echo
    echo "== $name: ${width} × ${height}, $(stat -c %s "$photo") bytes"

    # ---- 1. the whole conversion
    ours_out="$work/ours"
    peer_out="$work/peer"
    mkdir -p "$ours_out" "$peer_out"
    rm -f "$work/ours.log" "$work/peer.log"
    for ((i = 0; i < runs; i++)); do
        timed "$work/ours.log" "$build/velkaro" resize "$photo" -o "$ours_out" \
            --box 1000x1000 --sharpen 4 --kb 100 -j 1 --quiet
        timed "$work/peer.log" "$imagemagick" "$photo" -filter Lanczos -resize 1000x1000 \
            -define jpeg:extent=100kb "$peer_out/$stem.jpg"
    done
    ours_wall=$(median "$work/ours.log" 1) ours_cpu=$(median "$work/ours.log" 2)
    ours_rss=$(median "$work/ours.log" 3) ours_rss_max=$(sort -n -k3,3 "$work/ours.log" | tail -1 | cut -d' ' -f3)
    peer_wall=$(median "$work/peer.log" 1) peer_cpu=$(median "$work/peer.log" 2)
    peer_rss=$(median "$work/peer.log" 3)
    ours_size=$(stat -c %s "$ours_out/$stem.jpg")
    peer_size=$(stat -c %s "$peer_out/$stem.jpg")
    ours_dims=$(vipsheader -f width "$ours_out/$stem.jpg")x$(vipsheader -f height "$ours_out/$stem.jpg")
    peer_dims=$(vipsheader -f width "$peer_out/$stem.jpg")x$(vipsheader -f height "$peer_out/$stem.jpg")
    # Goal: 1.5 × the decoded 24-bit picture plus 32 MiB.
    limit_kib=$(awk -v w="$width" -v h="$height" 'BEGIN { printf "%d", (1.5 * w * h * 3 + 33554432) / 1024 }')
    decoded_kib=$(awk -v w="$width" -v h="$height" 'BEGIN { printf "%d", w * h * 3 / 1024 }')
    printf '  whole conversion       %10s %10s %12s %12s %10s\n' wall_s cpu_s peak_KiB output_B pixels
    printf '    velkaro              %10s %10s %12s %12s %10s\n' "$ours_wall" "$ours_cpu" "$ours_rss" "$ours_size" "$ours_dims"
    printf '    ImageMagick          %10s %10s %12s %12s %10s\n' "$peer_wall" "$peer_cpu" "$peer_rss" "$peer_size" "$peer_dims"
    speedup=$(ratio "$peer_wall" "$ours_wall")
    echo "    speed-up (ImageMagick / velkaro): wall $speedup ×, cpu $(ratio "$peer_cpu" "$ours_cpu") ×" \
        "-> goal at least 3 × (wall): $(verdict "$speedup >= 3")"
    echo "    velkaro peak memory: median $ours_rss KiB, highest $ours_rss_max KiB;" \
        "decoded picture $decoded_kib KiB; limit 1.5 × decoded + 32 MiB = $limit_kib KiB" \
        "($(ratio "$ours_rss_max" "$decoded_kib") × decoded) -> $(verdict "$ours_rss_max <= $limit_kib")"

    # ---- 2. the resample alone
    # The size our fit gives (integer arithmetic as the tool's), and vips scales that land on it.
    read -r target_w target_h < <(awk -v w="$width" -v h="$height" 'BEGIN {
        if (1000 / 1000 >= h / w) { tw = 1000; th = int(h * tw / w) } else { th = 1000; tw = int(w * th / h) }
        print tw, th }')
    scale=$(awk -v t="$target_w" -v s="$width" 'BEGIN { printf "%.10f", t / s }')
    vscale=$(awk -v t="$target_h" -v s="$height" 'BEGIN { printf "%.10f", t / s }')
    vips copy "$photo" "$work/in.v"
    # The same pixels on both sides: our loader's picture against vips's, pixel by pixel.
    "$build/velkaro" decode "$photo" "$work/ours.png" >/dev/null
    vips copy "$work/in.v" "$work/vips.png"
    differing=$("${compare[@]}" -metric AE "$work/ours.png" "$work/vips.png" null: 2>&1 || true)
    rm -f "$work/ours.png" "$work/vips.png"
    rm -f "$work"/{mine,v1,vn,v0,vs}.log
    for ((i = 0; i < runs; i++)); do
        VELKARO_BENCH_PHOTO="$photo" "$build/bench/resample_bench" \
            --benchmark_filter='^BM_PhotoLanczos3$' --benchmark_format=csv >"$work/mine.csv" 2>/dev/null
        awk -F, '/^"BM_PhotoLanczos3"/ { printf "%.4f %.4f\n", $3 / 1000, $4 / 1000 }' \
            "$work/mine.csv" >>"$work/mine.log"
        timed "$work/v1.log" env VIPS_CONCURRENCY=1 vips resize "$work/in.v" "$work/out.v" \
            "$scale" --vscale "$vscale" --kernel lanczos3
        timed "$work/vn.log" vips resize "$work/in.v" "$work/out.v" "$scale" --vscale "$vscale" \
            --kernel lanczos3
        timed "$work/v0.log" env VIPS_CONCURRENCY=1 vips resize "$work/in.v" "$work/out.v" \
            "$scale" --vscale "$vscale" --kernel lanczos3 --gap 0
        timed "$work/vs.log" env VIPS_CONCURRENCY=1 vips resize "$work/tiny.v" "$work/tiny-out.v" \
            "$scale" --vscale "$vscale" --kernel lanczos3
    done
    [[ -s $work/mine.log ]] || { echo "resample_bench gave no figure" >&2; exit 1; }
    vips_dims=$(vipsheader -f width "$work/out.v")x$(vipsheader -f height "$work/out.v")
    mine_wall=$(median "$work/mine.log" 1) mine_cpu=$(median "$work/mine.log" 2)
    startup=$(median "$work/vs.log" 1)
    printf '  Lanczos3 resample to %-10s %8s %8s\n' "${target_w}x${target_h}" wall_s cpu_s
    printf '    velkaro (resample only)           %8s %8s\n' "$mine_wall" "$mine_cpu"
    for variant in v1:"vips, 1 thread" vn:"vips, default threads" v0:"vips, 1 thread, --gap 0"; do
        log=${variant%%:*} label=${variant#*:}
        wall=$(median "$work/$log.log" 1) cpu=$(median "$work/$log.log" 2)
        net=$(awk -v a="$wall" -v b="$startup" 'BEGIN { printf "%.3f", a - b }')
        share=$(ratio "$mine_wall" "$wall")
        printf '    %-33s %8s %8s   velkaro / vips: %s × (%s × without start-up) -> goal at most 2 ×: %s\n' \
            "$label" "$wall" "$cpu" "$share" "$(ratio "$mine_wall" "$net")" "$(verdict "$share <= 2")"
    done
    echo "    vips start-up (60 × 40 picture): $startup s; vips output $vips_dims;" \
        "pixels decoded by velkaro and by vips that differ: $differing"
done
