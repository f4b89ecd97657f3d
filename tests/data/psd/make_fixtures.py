#!/usr/bin/python3
"""Makes the Photoshop fixtures and their yardstick decodes.

Each NAME.psd is written by hand (psdwriter.py) and comes with NAME.ppm, its merged picture
as Debian's python3-pil decodes it (as RGB), and pictures with alpha also with
NAME.alpha.ppm (the alpha value in all three channels).
Not covered here, because python3-pil decodes them otherwise or not at all: bitmap mode
(python3-pil shows the file's 1 as white where the format means black), CMYK (another
formula from inks to RGB), Lab, 16-bit depths, transparency beyond a fourth RGB channel,
the transparent index of indexed pictures and the transparency of a one-layer document.
Run from anywhere: /usr/bin/python3 tests/data/psd/make_fixtures.py
"""
import io
import os

from PIL import Image

from psdwriter import layer_section, psd, resolution, resource

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 13, 7


def plane(seed, width=W, height=H):
    """Rows of one channel where every sample differs from its neighbours."""
    return [bytes((x * 37 + y * 11 + seed * 71 + x * y * seed) & 255 for x in range(width))
            for y in range(height)]


def smooth(seed):
    """A channel with long runs, so that run-length rows hold repeats."""
    return [bytes(((x // 5) * 40 + y * 9 + seed * 50) & 255 for x in range(W)) for y in range(H)]


def save(name, data):
    path = os.path.join(HERE, name + ".psd")
    with open(path, "wb") as f:
        f.write(data)
    with Image.open(path) as decoded:
        decoded.convert("RGB").save(os.path.join(HERE, name + ".ppm"))
        if decoded.mode == "RGBA":
            alpha = decoded.getchannel("A")
            Image.merge("RGB", (alpha, alpha, alpha)).save(os.path.join(HERE, name + ".alpha.ppm"))


def thumbnail_jpeg():
    out = io.BytesIO()
    Image.new("RGB", (8, 5), (250, 10, 10)).save(out, "JPEG", quality=95)
    return bytes(28) + out.getvalue()


palette = bytes(range(256)) + bytes((i * 3) & 255 for i in range(256)) + bytes(255 - i for i in range(256))
metadata = resolution(72, 72) + resource(1060, b"<x:xmpmeta/>") + resource(2000, b"\1\2\3", b"Path")
two_layers = layer_section([(0, 0, 2, 3, [(0, bytes(2 + 6))])] * 2)

save("grey8", psd(W, H, 8, 1, [plane(1)]))
save("grey8_rle", psd(W, H, 8, 1, [smooth(1)], run_length=True))
save("duotone8", psd(W, H, 8, 8, [plane(2)]))
save("rgb8", psd(W, H, 8, 3, [plane(1), plane(2), plane(3)], resources=metadata))
save("rgb8_rle", psd(W, H, 8, 3, [smooth(1), smooth(2), plane(3)], run_length=True))
save("rgba8_rle", psd(W, H, 8, 3, [plane(1), smooth(2), plane(3), smooth(4)], run_length=True))
save("indexed8", psd(W, H, 8, 2, [plane(5)], colour_data=palette))
save("rgb8_layers", psd(W, H, 8, 3, [plane(1), plane(2), plane(3)], layers=two_layers,
                        run_length=True))
save("rgb8_thumbnail", psd(W, H, 8, 3, [plane(3), plane(2), plane(1)],
                           resources=resource(1036, thumbnail_jpeg())))
