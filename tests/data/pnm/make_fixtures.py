#!/usr/bin/env python3
"""Makes the anymap and wireless-bitmap fixtures and their expected pixels.

Run from this folder: python3 make_fixtures.py (needs Debian's netpbm and python3-pil).
Each picture file <name> comes with <name>.rgb: the picture as Pillow decodes it (the wireless
bitmap as netpbm's wbmptopbm decodes it), red, green, blue bytes per pixel, rows from the top.
16-bit samples are taken by their high byte.
"""
import os
import subprocess

from PIL import Image

WIDTH, HEIGHT = 7, 5  # odd sizes: packed rows end inside a byte


def netpbm(*command, source):
    with open(source, "rb") as f:
        return subprocess.run(command, stdin=f, capture_output=True, check=True).stdout


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


def expected(name):
    if name.endswith(".wbmp"):  # Pillow reads no wireless bitmaps: netpbm decodes it
        write("decoded.pbm", netpbm("wbmptopbm", source=name))
        picture = Image.open("decoded.pbm")
    else:
        picture = Image.open(name)
    if picture.mode == "I":  # 16-bit grey
        values = [v >> 8 for v in picture.getdata()]
        rgb = bytes(b for v in values for b in (v, v, v))
    else:
        rgb = picture.convert("RGB").tobytes()
    write(name + ".rgb", rgb)


colour = Image.new("RGB", (WIDTH, HEIGHT))
colour.putdata([((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * 91 + y * 7) % 256)
                for y in range(HEIGHT) for x in range(WIDTH)])
colour.save("colour.ppm")
colour.convert("L").save("grey.pgm")
colour.convert("L").point(lambda v: 255 if v > 100 else 0).convert("1").save("bits.pbm")

write("colour_plain.ppm", netpbm("pnmtoplainpnm", source="colour.ppm"))
write("grey_plain.pgm", netpbm("pnmtoplainpnm", source="grey.pgm"))
write("bits_plain.pbm", netpbm("pnmtoplainpnm", source="bits.pbm"))
write("colour_15.ppm", netpbm("pnmdepth", "15", source="colour.ppm"))
write("colour_16bit.ppm", netpbm("pnmdepth", "65535", source="colour.ppm"))
write("grey_16bit.pgm", netpbm("pnmdepth", "65535", source="grey.pgm"))
write("bits.wbmp", netpbm("pbmtowbmp", source="bits.pbm"))

for name in ["colour.ppm", "colour_plain.ppm", "colour_15.ppm", "colour_16bit.ppm", "grey.pgm",
             "grey_plain.pgm", "grey_16bit.pgm", "bits.pbm", "bits_plain.pbm", "bits.wbmp"]:
    expected(name)
os.remove("decoded.pbm")
