#!/usr/bin/env python3
"""Writes seed files for ico_fuzz: one option byte (bit 0: cursor, bit 1: no mask, bit 2: black
background, bits 4 to 7: entry), then the file; also the icons under tests/data/ico."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "data", "ico")


def image(width, height, bits, colours=0):
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, bits, 0, 0, 3780, 3780, 0, 0)
    table = b"".join(bytes((i * 40 % 256, i * 90 % 256, 255 - i, 0)) for i in range(colours))
    row = ((width * bits + 31) // 32) * 4
    mask_row = ((width + 31) // 32) * 4
    pixels = bytes((i * 7) & 0xFF for i in range(row * height))
    mask = bytes((0x80 if i % mask_row == 0 else 0) for i in range(mask_row * height))
    return header + table + pixels + mask


def directory(kind, images):
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for width, height, bits, body in images:
        out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, bits, len(body),
                           offset + len(data))
        data += body
    return out + data


seeds = {
    "bits1": directory(1, [(5, 3, 1, image(5, 3, 1, 2))]),
    "bits4": directory(1, [(3, 2, 4, image(3, 2, 4, 16))]),
    "bits8": directory(1, [(4, 4, 8, image(4, 4, 8, 256))]),
    "bits24": directory(1, [(2, 2, 24, image(2, 2, 24))]),
    "bits32": directory(1, [(2, 3, 32, image(2, 3, 32))]),
    "two": directory(1, [(2, 2, 24, image(2, 2, 24)), (3, 3, 8, image(3, 3, 8, 256))]),
    "cursor": directory(2, [(4, 4, 0, image(4, 4, 4, 16))]),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    for options in (0, 1, 2, 4, 16):
        with open(os.path.join(sys.argv[1], f"{name}_{options}.bin"), "wb") as f:
            f.write(bytes([options]) + data)
for name in sorted(os.listdir(FIXTURES)):
    if name.endswith(".ico"):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            data = f.read()
        for options in (0, 0x20):
            with open(os.path.join(sys.argv[1], f"fixture_{name}_{options}.bin"), "wb") as f:
                f.write(bytes([options]) + data)
