#!/usr/bin/env bash
# Writes the TIFF fixtures of the reader tests with libtiff's tools (Debian's libtiff-tools):
#   bash tests/data/tiff/make_fixtures.sh
# Every picture is a 37 x 23 pattern (odd sizes, so rows and tiles end inside a byte or a
# tile), copied into each compression scheme and layout the reader handles.
set -euo pipefail
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
w=37
h=23

python3 - "$scratch" "$w" "$h" <<'PY'
import sys
folder, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rgb = bytearray()
grey = bytearray()
grey16 = bytearray()
for y in range(h):
    for x in range(w):
        rgb += bytes([(x * 7) & 255, (y * 11) & 255, ((x + y) * 5) & 255])
        grey.append((x * 6 + y * 3) & 255)
        v = (x * 1700 + y * 900) & 0xFFFF
        grey16 += v.to_bytes(2, "little")
open(f"{folder}/rgb.raw", "wb").write(rgb)
open(f"{folder}/grey.raw", "wb").write(grey)
open(f"{folder}/grey16.raw", "wb").write(grey16)
# Bilevel pattern as 8-bit grey, made 1-bit by tiffdither (0 or 255 only, so no dithering).
bw = bytearray()
for y in range(h):
    for x in range(w):
        bw.append(255 if ((x // 3 + y // 2) % 3 == 0 or x == y) else 0)
open(f"{folder}/bw.raw", "wb").write(bw)
PY

raw2tiff -w $w -l $h -d byte -b 3 -p rgb -c none "$scratch/rgb.raw" "$scratch/rgb.tif"
raw2tiff -w $w -l $h -d byte -b 1 -p minisblack -c none "$scratch/grey.raw" "$scratch/grey.tif"
raw2tiff -w $w -l $h -d short -b 1 -p minisblack -c none "$scratch/grey16.raw" "$scratch/grey16.tif"
raw2tiff -w $w -l $h -d byte -b 1 -p minisblack -c none "$scratch/bw.raw" "$scratch/bw8.tif"
tiffdither "$scratch/bw8.tif" "$scratch/bw.tif"
tiffset -s 270 "bilevel pattern" "$scratch/bw.tif"

# Colour and grey through every general-purpose scheme, stripped (5 rows a strip) and tiled.
for scheme in none packbits lzw lzw:2 zip zip:2; do
  name=${scheme/:/-p}
  tiffcp -s -r 5 -c "$scheme" "$scratch/rgb.tif" "rgb-$name.tif"
  tiffcp -s -r 5 -c "$scheme" "$scratch/grey.tif" "grey-$name.tif"
done
tiffcp -t -w 16 -l 16 -c lzw "$scratch/rgb.tif" rgb-lzw-tiled.tif
tiffcp -t -w 16 -l 16 -c packbits "$scratch/grey.tif" grey-packbits-tiled.tif
tiffcp -s -r 5 -p separate -c none "$scratch/rgb.tif" rgb-none-planar.tif
tiffcp -s -r 5 -p separate -c lzw "$scratch/rgb.tif" rgb-lzw-planar.tif
tiffcp -s -r 7 -c lzw:2 "$scratch/grey16.tif" grey16-lzw-p2.tif
tiffcp -s -r 7 -B -c lzw:2 "$scratch/grey16.tif" grey16-lzw-p2-be.tif
tiffcp -s -r 16 -c jpeg:r "$scratch/rgb.tif" rgb-jpeg-raw.tif
tiffcp -s -r 16 -c jpeg "$scratch/rgb.tif" rgb-jpeg.tif
tiffcp -t -w 16 -l 16 -c jpeg "$scratch/rgb.tif" rgb-jpeg-tiled.tif

# Bilevel: every fax scheme, PackBits and none; two strips so the second starts afresh.
for scheme in none packbits g3:1d g3:2d g4; do
  name=${scheme/:/-}
  tiffcp -s -r 12 -c "$scheme" "$scratch/bw.tif" "bw-$name.tif"
done
tiffcp -s -r 12 -c g3:2d:fill "$scratch/bw.tif" bw-g3-2d-fill.tif
tiffcp -s -r 12 -f lsb2msb -c g4 "$scratch/bw.tif" bw-g4-lsb.tif

# Two pages: the first is the colour pattern.
tiffcp -c lzw "$scratch/rgb.tif" "$scratch/grey.tif" two-pages.tif
