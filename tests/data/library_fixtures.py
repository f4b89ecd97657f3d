#!/usr/bin/python3
"""Sources and yardstick files for the fixtures of formats read through their own libraries
(tests/data/heif, webp, jxl: see make_fixtures.sh there).

  library_fixtures.py source FOLDER       the source pictures the encoders take
  library_fixtures.py yardstick PNG BASE  BASE.ppm (and BASE.alpha.ppm when the PNG has alpha)
                                          from a decoding tool's PNG, 16-bit samples cut to
                                          their high byte

Run with Debian's interpreter (/usr/bin/python3), whose python3-pil package it uses.
"""
import struct
import sys

from PIL import Image, ImageCms

W, H = 45, 29


def colour(x, y):
    return ((x * 5 + y * 2) & 255, (y * 8 + x) & 255, ((x + y) * 3 + 40) & 255)


def sources(folder):
    rgb = Image.new("RGB", (W, H))
    rgba = Image.new("RGBA", (W, H))
    second = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            rgb.putpixel((x, y), colour(x, y))
            rgba.putpixel((x, y), colour(x, y) + ((x * 11 + y * 3) & 255,))
            second.putpixel((x, y), colour(y, x))
    rgb.save(f"{folder}/rgb.png")
    rgba.save(f"{folder}/rgba.png")
    second.save(f"{folder}/second.png")
    rgb.convert("L").save(f"{folder}/grey.png")
    rgb.save(f"{folder}/animated.gif", save_all=True, append_images=[second], duration=100, loop=0)
    # A 16-bit picture, written by hand: the imaging module writes no 16-bit colour PNG.
    rows = []
    for y in range(H):
        row = b"\0"
        for x in range(W):
            row += struct.pack(">HHH", (x * 1400 + y * 300) & 0xFFFF, (y * 2200 + x * 100) & 0xFFFF,
                               ((x + y) * 900) & 0xFFFF)
        rows.append(row)
    with open(f"{folder}/deep.png", "wb") as f:
        f.write(png(W, H, 16, 2, b"".join(rows)))
    # A bigger picture for grid tiles, whose tiles must be at least 64 pixels a side.
    big = Image.new("RGB", (128, 128))
    for y in range(128):
        for x in range(128):
            big.putpixel((x, y), colour(x // 3, y // 2))
    big.save(f"{folder}/big.png")
    # Metadata: EXIF (orientation 6, camera), XMP and an ICC profile.
    exif = Image.Exif()
    exif[0x0112] = 6
    exif[0x010F] = "Velkaro Test"
    exif[0x0110] = "Fixture Camera"
    exif[0x0132] = "2024:05:06 07:08:09"
    with open(f"{folder}/exif.tiff", "wb") as f:
        f.write(exif.tobytes()[6:])  # without the "Exif" signature
    with open(f"{folder}/exif.jpg", "wb") as f:
        rgb.save(f, "JPEG", quality=90, exif=exif.tobytes())
    with open(f"{folder}/xmp.xml", "wb") as f:
        f.write(b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf='
                b'"http://www.w3.org/1999/02/22-rdf-syntax-ns#"/></x:xmpmeta>')
    with open(f"{folder}/profile.icc", "wb") as f:
        f.write(ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes())


def png(width, height, depth, colour_type, filtered_rows):
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(filtered_rows)) + chunk(b"IEND", b""))


def yardstick(source, base):
    with Image.open(source) as picture:
        # 16-bit samples open as their high byte.
        picture.convert("RGB").save(f"{base}.ppm")
        if picture.mode in ("RGBA", "LA") or "transparency" in picture.info:
            alpha = picture.convert("RGBA").getchannel("A")
            Image.merge("RGB", (alpha, alpha, alpha)).save(f"{base}.alpha.ppm")


if __name__ == "__main__":
    if sys.argv[1] == "source":
        sources(sys.argv[2])
    else:
        yardstick(sys.argv[2], sys.argv[3])
