#!/usr/bin/env bash
# Writes the JPEG XL fixtures of the reader tests with libjxl's own tools (Debian's
# libjxl-tools), and NAME.ppm (NAME.alpha.ppm) beside each: the yardstick, what djxl decodes
# from it (16-bit output cut to its high byte; the first frame of an animation).
#   bash tests/data/jxl/make_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 ../library_fixtures.py source "$scratch"

jxl() { cjxl --quiet "$@" >/dev/null 2>&1; }
jxl "$scratch/rgb.png" lossy.jxl -d 1
jxl "$scratch/rgb.png" lossless.jxl -d 0
jxl "$scratch/rgba.png" alpha_lossy.jxl -d 1
jxl "$scratch/rgba.png" alpha_lossless.jxl -d 0
jxl "$scratch/deep.png" deep16.jxl -d 0
jxl "$scratch/grey.png" grey.jxl -d 0
jxl "$scratch/animated.gif" animated.jxl -d 0
# A JPEG with an EXIF block (orientation 6) recompressed: the codestream takes the orientation.
jxl "$scratch/exif.jpg" recompressed_jpeg.jxl
jxl "$scratch/rgb.png" bare_codestream.jxl -d 1 --container=0

for file in *.jxl; do
  name=${file%.jxl}
  djxl "$file" "$scratch/$name.png" >/dev/null 2>&1
  /usr/bin/python3 ../library_fixtures.py yardstick "$scratch/$name.png" "$name"
done
