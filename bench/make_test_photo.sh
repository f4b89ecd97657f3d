#!/usr/bin/env bash
# Makes the 6000 × 4000 test photo the speed comparisons use: the bundled rocket picture
# enlarged with a smooth filter, with mild noise so that it compresses like a camera photo,
# saved as a baseline JPEG of quality 90 (about 8 MB; it is never committed).
#   bench/make_test_photo.sh FOLDER        writes FOLDER/photo-6000x4000.jpg
# Needs ImageMagick (scripts/setup.sh --bench installs it).
set -euo pipefail
cd "$(dirname "$0")/.."

[[ $# -eq 1 ]] || { echo "usage: bench/make_test_photo.sh FOLDER" >&2; exit 2; }
folder=$1
mkdir -p "$folder"

# The first ImageMagick found; a program named convert only when it says it is ImageMagick.
imagemagick=""
for candidate in convert-im6.q16 magick; do
    if command -v "$candidate" >/dev/null; then imagemagick=$candidate; break; fi
done
if [[ -z $imagemagick ]] && command -v convert >/dev/null &&
    convert -version 2>/dev/null | grep -q ImageMagick; then
    imagemagick=convert
fi
[[ -n $imagemagick ]] || {
    echo "ImageMagick not found: run scripts/setup.sh --bench (Debian package imagemagick)" >&2
    exit 2
}

# A fixed seed keeps the noise, and so the file, the same from run to run.
"$imagemagick" samples/rocket.jpg -strip -filter Mitchell -resize '6000x4000!' \
    -seed 1 -attenuate 0.6 +noise Gaussian \
    -sampling-factor 2x2 -interlace none -quality 90 "$folder/photo-6000x4000.jpg"
echo "$folder/photo-6000x4000.jpg"
