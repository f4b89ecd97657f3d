#!/usr/bin/env python3
"""Writes TIFF fuzz seeds into the folder given: every fixture of tests/data/tiff behind an
options byte (the fuzz target's first input byte), in a few option combinations."""
import pathlib
import sys

target = pathlib.Path(sys.argv[1])
target.mkdir(parents=True, exist_ok=True)
fixtures = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "tiff"
for fixture in sorted(fixtures.glob("*.tif")):
    data = fixture.read_bytes()
    for options in (0, 1, 2, 4):
        (target / f"{fixture.stem}-{options}").write_bytes(bytes([options]) + data)
