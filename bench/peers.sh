#!/usr/bin/env bash
# Times Velkaro's whole conversion against three peers on the photos of
# bench/make_test_photo.sh FOLDER --all, in one run, the tools taking turns on each photo so
# that a change in the machine's load hits all of them, and prints the speed and memory goals
# as met or missed.
#
#   bench/peers.sh FOLDER [RUNS]      (RUNS per tool and photo, default 5; figures are medians)
#   BUILD=build-release               the build folder to take velkaro from
#
# The commands, all fitting into 1000 × 1000:
#   velkaro      velkaro resize IN -o DIR --box 1000x1000 --sharpen 4 --kb 100 -j 1 -q
#   vips         vipsthumbnail IN --size 1000x1000 -o OUT[Q=75]   (shrinks while decoding and
#                searches no size)
#   ImageMagick  convert IN -filter Lanczos -resize 1000x1000 -unsharp 0x1
#                -define jpeg:extent=100kb OUT
#   Pillow       bench/pillow_peer.py IN OUT 1000 1000 100   (LANCZOS and the same size search)
# The 96 MP photo is converted by velkaro and vips only (ImageMagick's default policy refuses
# it). The batch goal converts 12 copies of the 12 MP photo (copies: the tool takes a file
# named twice, or through links, once) with -j CORES, against -j 1 held to one core by taskset
# (one job on one core: a lone job otherwise borrows a free core to resample while it decodes);
# -j 1 on every core is printed too.
# Installs nothing; scripts/setup.sh --bench installs the peers.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
source bench/common.sh

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: bench/peers.sh FOLDER [RUNS]" >&2; exit 2; }
folder=$1
runs=${2:-5}
build=${BUILD:-build-release}
velkaro=$build/velkaro
imagemagick=$(find_imagemagick)

missing=()
[[ -x /usr/bin/time ]] || missing+=("/usr/bin/time: Debian package time")
command -v taskset >/dev/null || missing+=("taskset: Debian package util-linux")
[[ -n $imagemagick ]] || missing+=("ImageMagick: scripts/setup.sh --bench")
command -v vipsthumbnail >/dev/null || missing+=("vipsthumbnail: scripts/setup.sh --bench")
/usr/bin/python3 -c "import PIL" 2>/dev/null || missing+=("Pillow: Debian package python3-pil")
[[ -x $velkaro ]] || missing+=("$velkaro: scripts/build.sh release")
for name in photo-4000x3000.jpg photo-6000x4000.jpg photo-4000x3000-cmyk.jpg \
    photo-3464x2309.png photo-12000x8000.jpg; do
    [[ -s $folder/$name ]] || missing+=("$folder/$name: bench/make_test_photo.sh $folder --all")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "missing:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

run_tool() {  # run_tool TOOL PHOTO LOG
    local tool=$1 photo=$2 log=$3 stem
    stem=$(basename "${photo%.*}")
    case $tool in
        velkaro) timed "$log" "$velkaro" resize "$photo" -o "$work/out" --box 1000x1000 \
            --sharpen 4 --kb 100 -j 1 -q ;;
        vips) timed "$log" vipsthumbnail "$photo" --size 1000x1000 -o "$work/out/$stem-vips.jpg[Q=75]" ;;
        ImageMagick) timed "$log" "$imagemagick" "$photo" -filter Lanczos -resize 1000x1000 \
            -unsharp 0x1 -define jpeg:extent=100kb "$work/out/$stem-im.jpg" ;;
        Pillow) timed "$log" bench/pillow_peer.py "$photo" "$work/out/$stem-pil.jpg" 1000 1000 100 ;;
    esac
}

declare -A wall peak
echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peers:   $("$imagemagick" -version | head -1 | sed 's/ https.*//'); $(vips --version);" \
    "Pillow $(/usr/bin/python3 -c 'import PIL; print(PIL.__version__)')"
echo "runs:    $runs per tool and photo, taking turns; medians"
printf '\n%-26s %-12s %9s %11s %8s\n' photo tool wall_s peak_MiB ratio
for name in photo-4000x3000.jpg photo-6000x4000.jpg photo-4000x3000-cmyk.jpg \
    photo-3464x2309.png photo-12000x8000.jpg; do
    tools=(velkaro vips ImageMagick Pillow)
    [[ $name == photo-12000x8000.jpg ]] && tools=(velkaro vips)
    rm -f "$work"/*.log
    for ((i = 0; i < runs; i++)); do
        for tool in "${tools[@]}"; do run_tool "$tool" "$folder/$name" "$work/$tool.log"; done
    done
    for tool in "${tools[@]}"; do
        wall[$name,$tool]=$(median "$work/$tool.log" 1)
        peak[$name,$tool]=$(awk -v k="$(median "$work/$tool.log" 3)" 'BEGIN { printf "%.1f", k / 1024 }')
        printf '%-26s %-12s %9s %11s %8s\n' "$name" "$tool" "${wall[$name,$tool]}" \
            "${peak[$name,$tool]}" "$(ratio "${wall[$name,velkaro]}" "${wall[$name,$tool]}")"
    done
done

# The batch: the same photo under twelve names, one job against one per core.
cores=$(nproc)
mkdir -p "$work/batch"
for ((i = 0; i < 12; i++)); do cp "$folder/photo-4000x3000.jpg" "$work/batch/p$i.jpg"; done
rm -f "$work"/j1.log "$work"/jn.log "$work"/j1free.log
batch=("$velkaro" resize "$work/batch" -o "$work/out" --box 1000x1000 --kb 100 -q)
for ((i = 0; i < runs; i++)); do
    timed "$work/j1.log" taskset -c 0 "${batch[@]}" -j 1
    timed "$work/jn.log" "${batch[@]}" -j "$cores"
    timed "$work/j1free.log" "${batch[@]}" -j 1
done
batch_1=$(median "$work/j1.log" 1)
batch_n=$(median "$work/jn.log" 1)
batch_1free=$(median "$work/j1free.log" 1)
scaling=$(ratio "$batch_1" "$batch_n")
wanted_scaling=$(awk -v c="$cores" 'BEGIN { printf "%.2f", c * 0.95 }')

r=("${wall[photo-4000x3000.jpg,velkaro]}" "${wall[photo-4000x3000.jpg,vips]}"
    "${wall[photo-6000x4000.jpg,velkaro]}" "${wall[photo-6000x4000.jpg,vips]}")
cmyk_ours=${wall[photo-4000x3000-cmyk.jpg,velkaro]}
cmyk_pillow=${wall[photo-4000x3000-cmyk.jpg,Pillow]}
echo
echo "goals:"
echo "  1. 12 MP JPEG, velkaro / vips = $(ratio "${r[0]}" "${r[1]}") (at most 1.0): $(verdict "${r[0]} <= ${r[1]}")"
echo "     24 MP JPEG, velkaro / vips = $(ratio "${r[2]}" "${r[3]}") (at most 1.0): $(verdict "${r[2]} <= ${r[3]}")"
echo "  2. 12 MP CMYK JPEG, velkaro / Pillow = $(ratio "$cmyk_ours" "$cmyk_pillow") (at most 1.0):" \
    "$(verdict "$cmyk_ours <= $cmyk_pillow")"
echo "  3. 24 MP peak, velkaro ${peak[photo-6000x4000.jpg,velkaro]} MiB, vips" \
    "${peak[photo-6000x4000.jpg,vips]} MiB (at most vips's):" \
    "$(verdict "${peak[photo-6000x4000.jpg,velkaro]} <= ${peak[photo-6000x4000.jpg,vips]}")"
echo "     96 MP peak, velkaro ${peak[photo-12000x8000.jpg,velkaro]} MiB (under 100 MiB):" \
    "$(verdict "${peak[photo-12000x8000.jpg,velkaro]} < 100")"
echo "  4. batch of 12 × 12 MP: -j 1 on one core $batch_1 s, -j $cores $batch_n s, $scaling ×" \
    "(at least $wanted_scaling ×): $(verdict "$scaling >= $wanted_scaling");" \
    "-j 1 on every core $batch_1free s"
