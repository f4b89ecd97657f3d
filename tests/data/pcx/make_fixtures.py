#!/usr/bin/python3
"""Makes the PCX fixtures and their yardstick decodes.

Each NAME.pcx comes with NAME.ppm: the picture as Debian's python3-pil decodes it, as RGB.
Run from anywhere: /usr/bin/python3 tests/data/pcx/make_fixtures.py
"""
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(width, height):
    """An RGB picture where every pixel differs from its neighbours."""
    image = Image.new("RGB", (width, height))
    image.putdata([((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 90) & 255)
                   for y in range(height) for x in range(width)])
    return image


def save(name, write):
    path = os.path.join(HERE, name + ".pcx")
    write(path)
    with Image.open(path) as decoded:
        decoded.convert("RGB").save(os.path.join(HERE, name + ".ppm"))


def four_planes(path, width, height):
    """16 colours in four bit planes, run-length coded one byte at a time; no writer in
    python3-pil makes these."""
    stride = ((width + 15) // 16) * 2
    table = bytes(v for i in range(16) for v in ((i * 16) & 255, 255 - i * 16, (i * 40) & 255))
    header = struct.pack("<BBBBHHHHHH", 10, 5, 1, 1, 0, 0, width - 1, height - 1, 96, 96)
    header += table + b"\0" + bytes([4]) + struct.pack("<HH", stride, 1)
    header = header.ljust(128, b"\0")
    data = bytearray()
    for y in range(height):
        for plane in range(4):
            line = bytearray(stride)
            for x in range(width):
                if (((x + y) % 16) >> plane) & 1:
                    line[x // 8] |= 0x80 >> (x % 8)
            for byte in line:
                data += bytes([0xC1, byte]) if byte >= 0xC0 else bytes([byte])
    with open(path, "wb") as f:
        f.write(header + data)


source = pattern(13, 7)
save("bilevel", lambda p: source.convert("1").save(p))
save("grey8", lambda p: source.convert("L").save(p))
save("palette8", lambda p: source.quantize(200).save(p))
save("rgb24", lambda p: source.save(p))
save("planar16", lambda p: four_planes(p, 13, 7))
