#!/usr/bin/env bash
# Writes the WebP fixtures of the reader tests with libwebp's own tools (Debian's webp package),
# and NAME.ppm (NAME.alpha.ppm) beside each: the yardstick, what dwebp decodes from it.
#   bash tests/data/webp/make_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 ../library_fixtures.py source "$scratch"

cwebp -quiet -q 80 "$scratch/rgb.png" -o lossy.webp
cwebp -quiet -lossless "$scratch/rgb.png" -o lossless.webp
cwebp -quiet -q 80 -alpha_q 100 "$scratch/rgba.png" -o alpha_lossy.webp
cwebp -quiet -lossless -exact "$scratch/rgba.png" -o alpha_lossless.webp
img2webp -q 80 "$scratch/rgb.png" "$scratch/second.png" -o animated.webp >/dev/null
webpmux -set icc "$scratch/profile.icc" lossy.webp -o "$scratch/icc.webp" 2>/dev/null
webpmux -set exif "$scratch/exif.tiff" "$scratch/icc.webp" -o "$scratch/exif.webp" 2>/dev/null
webpmux -set xmp "$scratch/xmp.xml" "$scratch/exif.webp" -o metadata.webp 2>/dev/null

for file in *.webp; do
  name=${file%.webp}
  source=$file
  # dwebp decodes stills only: the first frame of the animation is taken out first.
  if [ "$name" = animated ]; then
    webpmux -get frame 1 "$file" -o "$scratch/frame1.webp" 2>/dev/null
    source=$scratch/frame1.webp
  fi
  dwebp -quiet "$source" -o "$scratch/$name.png"
  /usr/bin/python3 ../library_fixtures.py yardstick "$scratch/$name.png" "$name"
done
