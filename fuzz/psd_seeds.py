#!/usr/bin/env python3
"""Writes Photoshop seeds for psd_fuzz into the folder given: every decoded mode and depth,
raw and run-length, with resources, one layer (raw, run-length and deflated channels) and
several layers. The fixtures of tests/data/psd join them as seeds of their own."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/data/psd"))
from psdwriter import layer_section, psd, resolution, resource  # noqa: E402

W, H = 5, 3


def planes(count, depth, width=W, height=H):
    row_bytes = (width * depth + 7) // 8
    return [[bytes((c * 40 + y * 7 + x) & 255 for x in range(row_bytes)) for y in range(height)]
            for c in range(count)]


palette = bytes(range(256)) + bytes(255 - i for i in range(256)) + bytes(256)
metadata = (resolution(72, 72) + resource(1028, b"\x1c\x02\x78\x00\x02hi") +
            resource(1039, b"icc") + resource(1060, b"<x/>") + resource(1047, b"\x00\x02") +
            resource(2000, b"\1\2\3", b"Path 1"))
alpha_raw = struct.pack(">H", 0) + bytes(range(6))
alpha_rle = struct.pack(">HHH", 1, 2, 2) + b"\xfe\x10\xfe\x90"
zipped = struct.pack(">H", 2) + b"\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01"

seeds = {}
for run_length in (False, True):
    tag = "rle" if run_length else "raw"
    for name, mode, depth, count in (("bitmap", 0, 1, 1), ("grey", 1, 8, 2), ("indexed", 2, 8, 1),
                                     ("rgb", 3, 8, 4), ("cmyk", 4, 8, 5), ("duotone", 8, 8, 1),
                                     ("lab", 9, 8, 4), ("grey16", 1, 16, 2), ("rgb16", 3, 16, 4),
                                     ("cmyk16", 4, 16, 4), ("lab16", 9, 16, 3)):
        seeds[f"{name}_{tag}"] = psd(W, H, depth, mode, planes(count, depth),
                                     palette if mode == 2 else b"", metadata, run_length=run_length)
one_layer = layer_section([(1, 1, 3, 4, [(0, alpha_raw), (-1, alpha_rle)])])
seeds["one_layer"] = psd(W, H, 8, 1, planes(1, 8), layers=one_layer)
seeds["zip_layer"] = psd(W, H, 8, 1, planes(1, 8),
                         layers=layer_section([(0, 0, 1, 1, [(-1, zipped)])]))
seeds["two_layers"] = psd(W, H, 8, 3, planes(3, 8),
                          layers=layer_section([(0, 0, 2, 3, [(-1, alpha_raw)])] * 2))

os.makedirs(sys.argv[1], exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name + ".psd"), "wb") as f:
        f.write(data)
