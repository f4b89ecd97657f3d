#!/usr/bin/env python3
"""Writes IPTC fuzz seeds into the folder given: bare datasets, a "Photoshop 3.0" block with
the IPTC resource among others, and a dataset in the extended length form."""
import pathlib
import struct
import sys


def dataset(record, number, data):
    if len(data) < 0x8000:
        return bytes([0x1C, record, number]) + struct.pack(">H", len(data)) + data
    return bytes([0x1C, record, number, 0x80, 0x04]) + struct.pack(">I", len(data)) + data


def resource(number, data):
    padded = data + b"\0" * (len(data) % 2)
    return b"8BIM" + struct.pack(">H", number) + b"\0\0" + struct.pack(">I", len(data)) + padded


DATASETS = (dataset(2, 0, b"\0\x02") + dataset(2, 5, b"Title") + dataset(2, 25, b"one")
            + dataset(2, 25, b"two") + dataset(2, 120, b"A caption"))

if __name__ == "__main__":
    target = pathlib.Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    (target / "bare").write_bytes(DATASETS)
    resolution = struct.pack(">IHHIHH", 72 << 16, 1, 1, 72 << 16, 1, 1)
    (target / "photoshop").write_bytes(b"Photoshop 3.0\0" + resource(0x03ED, resolution)
                                       + resource(0x0404, DATASETS))
    (target / "extended").write_bytes(dataset(2, 120, b"x" * 40000) + dataset(2, 5, b"T"))
