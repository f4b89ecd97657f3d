#!/usr/bin/python3
"""Makes the Targa fixtures and their yardstick decodes.

Each NAME.tga comes with NAME.ppm, the picture as Debian's python3-pil decodes it (as RGB),
and pictures with alpha also with NAME.alpha.ppm (the alpha value in all three channels).
Not covered here: 16-bit pixels, which python3-pil widens to 8 bits by repeating the top
bits where the reader takes the 5-bit value times 8.
Run from anywhere: /usr/bin/python3 tests/data/tga/make_fixtures.py
"""
import os
import struct

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def pattern(width, height, mode="RGB"):
    """A picture where every pixel differs from its neighbours."""
    image = Image.new("RGBA", (width, height))
    image.putdata([((x * 37 + y * 11) & 255, (x * 5 + y * 53) & 255, (x * y * 7 + 90) & 255,
                    (x * 29 + y * 71) & 255) for y in range(height) for x in range(width)])
    return image.convert(mode)


def save(name, write):
    path = os.path.join(HERE, name + ".tga")
    write(path)
    with Image.open(path) as decoded:
        decoded.convert("RGB").save(os.path.join(HERE, name + ".ppm"))
        if decoded.mode == "RGBA":
            alpha = decoded.getchannel("A")
            Image.merge("RGB", (alpha, alpha, alpha)).save(os.path.join(HERE, name + ".alpha.ppm"))


def right_to_left(path, image):
    """24-bit rows stored right to left, bottom row first (descriptor 0x10); no writer in
    python3-pil makes these."""
    width, height = image.size
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x10)
    rows = b""
    for y in reversed(range(height)):
        for x in reversed(range(width)):
            r, g, b = image.getpixel((x, y))
            rows += bytes((b, g, r))
    with open(path, "wb") as f:
        f.write(header + rows)


source = pattern(13, 7)
save("rgb24", lambda p: source.save(p))
save("rgb24_rle_topdown", lambda p: source.save(p, rle=True, orientation=1))
save("rgb24_righttoleft", lambda p: right_to_left(p, source))
save("rgba32", lambda p: pattern(13, 7, "RGBA").save(p))
save("rgba32_rle", lambda p: pattern(13, 7, "RGBA").save(p, rle=True))
save("grey8", lambda p: source.convert("L").save(p))
save("grey8_rle", lambda p: source.convert("L").save(p, rle=True))
save("palette8", lambda p: source.quantize(200).save(p))
save("palette8_rle", lambda p: source.quantize(200).save(p, rle=True))
save("bilevel", lambda p: source.convert("1").save(p))
