#!/usr/bin/env python3
"""Writes small BMP seed files for bmp_fuzz: one option byte, then the file."""
import os
import struct
import sys


def bmp(width, height, bits, compression=0, info_size=40, table=0, masks=None, pixels=b""):
    if info_size == 12:
        info = struct.pack("<IHHHH", 12, width, abs(height), 1, bits)
        colour_table = b"".join(bytes((i, 255 - i, i // 2)) for i in range(table))
    else:
        info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, bits, compression,
                           len(pixels), 2835, 2835, table, 0)
        if masks and info_size >= 52:
            info += struct.pack("<III", *masks)
        info = info.ljust(info_size, b"\0")
        colour_table = b"".join(bytes((i, 255 - i, i // 2, 0)) for i in range(table))
    extra = struct.pack("<III", *masks) if masks and info_size < 52 else b""
    offset = 14 + len(info) + len(colour_table) + len(extra)
    header = b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset)
    return header + info + colour_table + extra + pixels


def rows(width, height, bits):
    row = ((width * bits + 31) // 32) * 4
    return bytes((x * 7 + y * 13) & 0xFF for y in range(height) for x in range(row))


seeds = {
    "1bit": bmp(9, 3, 1, table=2, pixels=rows(9, 3, 1)),
    "4bit": bmp(5, 3, 4, table=16, pixels=rows(5, 3, 4)),
    "8bit": bmp(5, 3, 8, table=256, pixels=rows(5, 3, 8)),
    "8bit_core": bmp(5, 3, 8, info_size=12, table=256, pixels=rows(5, 3, 8)),
    "16bit": bmp(5, -3, 16, pixels=rows(5, 3, 16)),
    "16bit_565": bmp(5, 3, 16, 3, masks=(0xF800, 0x07E0, 0x1F), pixels=rows(5, 3, 16)),
    "16bit_124": bmp(5, 3, 16, 3, 124, masks=(0xF800, 0x07E0, 0x1F), pixels=rows(5, 3, 16)),
    "24bit_108": bmp(5, 3, 24, info_size=108, pixels=rows(5, 3, 24)),
    "32bit": bmp(4, -2, 32, pixels=bytes(range(32))),
    "rle8": bmp(6, 4, 8, 1, table=4,
                pixels=bytes([3, 1, 0, 3, 1, 2, 3, 0, 0, 0, 0, 2, 2, 1, 9, 2, 0, 0, 0, 1])),
    "rle4": bmp(6, 4, 4, 2, table=16,
                pixels=bytes([3, 0x12, 0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 7, 0x44, 0, 1])),
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    for options in (0, 8):
        with open(os.path.join(sys.argv[1], f"{name}_{options}.bin"), "wb") as f:
            f.write(bytes([options]) + data)
