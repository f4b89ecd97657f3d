#!/usr/bin/env bash
# Makes the test photos the speed comparisons use: the bundled rocket picture enlarged with a
# smooth filter, with mild noise so that it compresses like a camera photo. None is committed.
#   bench/make_test_photo.sh FOLDER          writes FOLDER/photo-6000x4000.jpg (24 MP, about 8 MB)
#   bench/make_test_photo.sh FOLDER --all    also photo-4000x3000.jpg (12 MP),
#                                            photo-4000x3000-cmyk.jpg (12 MP, CMYK),
#                                            photo-3464x2309.png (8 MP) and
#                                            photo-12000x8000.jpg (96 MP, made by vips)
# JPEGs are baseline, 4:2:0 (CMYK: no subsampling), quality 90. Files already there are kept.
# Needs ImageMagick (scripts/setup.sh --bench installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -ge 1 && $# -le 2 ]] || { echo "usage: bench/make_test_photo.sh FOLDER [--all]" >&2; exit 2; }
folder=$1
all=${2:-}
[[ -z $all || $all == --all ]] || { echo "usage: bench/make_test_photo.sh FOLDER [--all]" >&2; exit 2; }
mkdir -p "$folder"

source bench/common.sh
imagemagick=$(find_imagemagick)
[[ -n $imagemagick ]] || {
    echo "ImageMagick not found: run scripts/setup.sh --bench (Debian package imagemagick)" >&2
    exit 2
}

# make NAME WIDTH HEIGHT [OPTIONS...]: a fixed seed keeps the noise, and so the file, the same
# from run to run.
make() {
    local name=$1 width=$2 height=$3
    shift 3
    if [[ ! -s $folder/$name ]]; then
        "$imagemagick" samples/rocket.jpg -strip -filter Mitchell -resize "${width}x${height}!" \
            -seed 1 -attenuate 0.6 +noise Gaussian "$@" "$folder/$name"
    fi
    echo "$folder/$name"
}

jpeg=(-sampling-factor 2x2 -interlace none -quality 90)
make photo-6000x4000.jpg 6000 4000 "${jpeg[@]}"
[[ -n $all ]] || exit 0
make photo-4000x3000.jpg 4000 3000 "${jpeg[@]}"
make photo-4000x3000-cmyk.jpg 4000 3000 -colorspace CMYK -sampling-factor 1x1 -interlace none -quality 90
make photo-3464x2309.png 3464 2309
# ImageMagick's default resource policy refuses a picture this large: vips doubles the 24 MP one.
command -v vips >/dev/null || { echo "vips not found: run scripts/setup.sh --bench" >&2; exit 2; }
if [[ ! -s $folder/photo-12000x8000.jpg ]]; then
    vips resize "$folder/photo-6000x4000.jpg" "$folder/photo-12000x8000.jpg[Q=90,strip]" 2 --kernel linear
fi
echo "$folder/photo-12000x8000.jpg"
