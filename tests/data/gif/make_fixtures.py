#!/usr/bin/python3
"""Writes the GIF fixtures of this folder with Pillow (Debian's python3-pil).

    /usr/bin/python3 tests/data/gif/make_fixtures.py tests/data/gif

still.gif        64 x 48, 256 colours of a smooth gradient, interlaced (Pillow's default)
transparent.gif  40 x 30, four colours, a transparent disc in the middle (index 3)
bilevel.gif      17 x 9 checker of black and white (Pillow pads the table to four entries)
noise.gif        200 x 150 random indexes of 256 colours (the dictionary fills and clears)
"""
import random
import sys
from pathlib import Path

from PIL import Image


def still():
    image = Image.new("RGB", (64, 48))
    image.putdata([(x * 4, y * 5, (x + y) * 2) for y in range(48) for x in range(64)])
    return image.quantize(256, dither=Image.Dither.NONE)


def transparent():
    image = Image.new("P", (40, 30))
    image.putpalette([200, 30, 30, 30, 200, 30, 30, 30, 200, 255, 255, 255])
    pixels = []
    for y in range(30):
        for x in range(40):
            inside = (x - 20) ** 2 + (y - 15) ** 2 < 64
            pixels.append(3 if inside else (x // 14))
    image.putdata(pixels)
    return image


def bilevel():
    image = Image.new("P", (17, 9))
    image.putpalette([0, 0, 0, 255, 255, 255])
    image.putdata([(x + y) % 2 for y in range(9) for x in range(17)])
    return image


def noise():
    rng = random.Random(7)
    image = Image.new("P", (200, 150))
    image.putpalette([rng.randrange(256) for _ in range(768)])
    image.putdata([rng.randrange(256) for _ in range(200 * 150)])
    return image


def main(folder):
    out = Path(folder)
    still().save(out / "still.gif")
    transparent().save(out / "transparent.gif", transparency=3, interlace=False)
    bilevel().save(out / "bilevel.gif")
    noise().save(out / "noise.gif", interlace=False, optimize=False)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parent)
