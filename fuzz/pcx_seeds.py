#!/usr/bin/env python3
"""Writes DCX seeds for pcx_fuzz into the folder given: page lists around the PCX fixtures
of tests/data/pcx (which the fuzz script copies in as PCX seeds themselves)."""
import glob
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
pages = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(here, "../tests/data/pcx/*.pcx")))]


def dcx(pages, order):
    offsets, at = [], 4 + 4 * (len(order) + 1)
    for page in pages:
        offsets.append(at)
        at += len(page)
    return struct.pack("<I", 987654321) + b"".join(struct.pack("<I", offsets[i]) for i in order) \
        + b"\0\0\0\0" + b"".join(pages)


os.makedirs(sys.argv[1], exist_ok=True)
seeds = {
    "dcx_all": dcx(pages, list(range(len(pages)))),
    "dcx_reversed": dcx(pages, list(reversed(range(len(pages))))),
    "dcx_repeated": dcx(pages[:1], [0] * 8),
}
for name, data in seeds.items():
    with open(os.path.join(sys.argv[1], name + ".bin"), "wb") as f:
        f.write(data)
