#!/usr/bin/env python3
"""Makes the icon fixtures and their expected pixels.

Run from this folder: python3 make_fixtures.py (needs Debian's netpbm and python3-pil).
Each icon <name> comes with <name>.rgba: its largest entry as Pillow decodes it, red, green,
blue, alpha bytes per pixel, rows from the top.
  png256.ico   Pillow's writer: PNG-compressed entries of 16, 48 and 256 pixels (256 last)
  bmp8.ico     netpbm's ppmtowinicon: a 32 × 32 entry of 8 bits with a transparency mask
  bmp4.ico     the same with 5 colours: 4 bits
  bmp1.ico     the same with black and white, 16 × 16: 1 bit
"""
import subprocess

from PIL import Image, IcoImagePlugin


def picture(size, colours):
    image = Image.new("RGB", (size, size))
    image.putdata([colours[((x * 8) // size + (y * 8) // size * 3) % len(colours)]
                   for y in range(size) for x in range(size)])
    return image


def transparency(size):
    """White where the picture shows, black on a transparent top-left corner."""
    mask = Image.new("L", (size, size), 255)
    mask.paste(0, (0, 0, size // 4, size // 4))
    return mask


def winicon(name, image, mask):
    image.save("picture.ppm")
    mask.save("mask.pgm")
    icon = subprocess.run(["ppmtowinicon", "-andpgms", "picture.ppm", "mask.pgm"],
                          capture_output=True, check=True).stdout
    with open(name, "wb") as f:
        f.write(icon)


def expected(name):
    icon = IcoImagePlugin.IcoFile(open(name, "rb"))
    with open(name + ".rgba", "wb") as f:
        f.write(icon.frame(0).convert("RGBA").tobytes())


colours = [(200, 30, 40), (20, 160, 60), (30, 40, 220), (250, 240, 30), (240, 240, 240)]
big = picture(256, colours).convert("RGBA")
big.putalpha(transparency(256))
big.save("png256.ico", sizes=[(256, 256), (48, 48), (16, 16)])
many = [(x * 40 % 256, x * 90 % 256, 255 - x * 7) for x in range(24)]
winicon("bmp8.ico", picture(32, many), transparency(32))
winicon("bmp4.ico", picture(32, colours), transparency(32))
winicon("bmp1.ico", picture(16, [(0, 0, 0), (255, 255, 255)]), transparency(16))

for name in ["png256.ico", "bmp8.ico", "bmp4.ico", "bmp1.ico"]:
    expected(name)
for scratch in ["picture.ppm", "mask.pgm"]:
    subprocess.run(["rm", "-f", scratch], check=True)
