#!/usr/bin/env bash
# Writes the HEIF and AVIF fixtures of the reader tests with the formats' own encoders
# (heif-enc of Debian's libheif-examples, avifenc of libavif-bin), and NAME.ppm
# (NAME.alpha.ppm) beside each: the yardstick, what libheif's heif-convert decodes from it
# (16-bit output cut to its high byte).
#   bash tests/data/heif/make_fixtures.sh
set -euo pipefail
cd "$(dirname "$0")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 ../library_fixtures.py source "$scratch"

heif-enc -q 80 "$scratch/rgb.png" -o hevc_rgb.heic >/dev/null
heif-enc -q 80 "$scratch/rgba.png" -o hevc_alpha.heic >/dev/null
heif-enc -q 80 -b 10 "$scratch/deep.png" -o hevc_deep10.heic >/dev/null
avif() { avifenc -s 8 "$@" >/dev/null; }
avif "$scratch/rgb.png" av1_rgb.avif
avif "$scratch/rgba.png" av1_alpha.avif
avif -d 10 "$scratch/deep.png" av1_deep10.avif
avif -d 12 "$scratch/deep.png" av1_deep12.avif
# Turned a quarter anticlockwise; mirrored left to right; cropped to 31 x 21 in the middle.
avif --irot 1 "$scratch/rgb.png" av1_irot90.avif
avif --imir 1 "$scratch/rgb.png" av1_mirrored.avif
avif --irot 2 --imir 0 "$scratch/rgb.png" av1_irot180_flipped.avif
avif --crop 6,4,31,21 "$scratch/rgb.png" av1_cropped.avif
avif --grid 2x2 "$scratch/big.png" av1_grid.avif
# A sequence of two frames, the first also stored as the primary picture.
avif "$scratch/rgb.png" "$scratch/second.png" av1_sequence.avif
avif --irot 3 --exif "$scratch/exif.tiff" --xmp "$scratch/xmp.xml" --icc "$scratch/profile.icc" \
  "$scratch/rgb.png" av1_metadata.avif
# Colours described by code points instead of a profile: Display P3; BT.709 with a linear
# curve; BT.2020 with the PQ curve of HDR pictures, which no profile can say.
avif --cicp 12/13/6 "$scratch/rgb.png" av1_display_p3.avif
avif --cicp 1/8/6 "$scratch/rgb.png" av1_linear.avif
avif --cicp 9/16/9 "$scratch/rgb.png" av1_bt2020_pq.avif
# Colours stored multiplied by their alpha, without loss (8 and 10 bits).
avif --lossless --premultiply "$scratch/rgba.png" av1_premultiplied.avif
avif --lossless -d 10 --premultiply "$scratch/rgba.png" av1_premultiplied10.avif

for file in *.heic *.avif; do
  name=${file%.*}
  # Found by fuzzing, not made here: it has no coding settings, and no yardstick.
  [ "$name" = no_coding_settings ] && continue
  # heif-convert takes no sequence brand: the copy it decodes names the still AVIF brand.
  cp "$file" "$scratch/$file"
  if [ "$(head -c 12 "$file" | tail -c 4)" = avis ]; then
    printf avif | dd of="$scratch/$file" bs=1 seek=8 conv=notrunc status=none
  fi
  heif-convert --quiet "$scratch/$file" "$scratch/$name.png" >/dev/null
  /usr/bin/python3 ../library_fixtures.py yardstick "$scratch/$name.png" "$name"
done
# heif-convert hands premultiplied colours out as stored; their yardstick is the straight source.
for name in av1_premultiplied av1_premultiplied10; do
  /usr/bin/python3 ../library_fixtures.py yardstick "$scratch/rgba.png" "$name"
done
