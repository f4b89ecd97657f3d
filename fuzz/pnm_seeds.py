#!/usr/bin/env python3
"""Writes seed files for pnm_fuzz: one option byte (bit 0: wireless bitmap, bit 1: native
formats), then the file; also every fixture under tests/data/pnm."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "..", "tests", "data", "pnm")

seeds = {
    "p1": b"P1\n# c\n3 2\n0 1 0\n110",
    "p2": b"P2 3 2 15\n0 7 15\n# c\n1 2 3",
    "p3": b"P3 2 1 255 1 2 3 4 5 6",
    "p4": b"P4\n10 2\n\xa5\x40\x0f\xc0",
    "p5": b"P5 3 2 255\n\x00\x10\x20\x30\x40\x50",
    "p5_16": b"P5 2 1 1023\n\x03\xff\x01\x00",
    "p6": b"P6 2 1 255\n\x01\x02\x03\x04\x05\x06",
    "p6_16": b"P6 1 1 65535\n\x12\x34\xab\xcd\x00\x01",
}
os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    for options in (0, 2):
        with open(os.path.join(sys.argv[1], f"{name}_{options}.bin"), "wb") as f:
            f.write(bytes([options]) + data)
with open(os.path.join(sys.argv[1], "wbmp.bin"), "wb") as f:
    f.write(b"\x01\x00\x00\x0a\x02\xff\xc0\x55\x40")
for name in sorted(os.listdir(FIXTURES)):
    if name.endswith((".ppm", ".pgm", ".pbm", ".wbmp")):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            data = f.read()
        with open(os.path.join(sys.argv[1], f"fixture_{name}.bin"), "wb") as f:
            f.write(bytes([1 if name.endswith(".wbmp") else 0]) + data)
