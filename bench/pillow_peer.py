#!/usr/bin/python3
"""The Pillow peer of bench/peers.sh: fits a picture into a box with LANCZOS and searches the
JPEG quality for a target size the way Velkaro does (halving 5..100 from 50 until a size lands
within 10 %).

    bench/pillow_peer.py IN OUT WIDTH HEIGHT KB
"""
import io
import sys

from PIL import Image


def main():
    source, target, width, height, kb = sys.argv[1:]
    width, height, wanted = int(width), int(height), int(kb) * 1000
    picture = Image.open(source)
    picture = picture.convert("RGB")
    scale = min(width / picture.width, height / picture.height)
    size = (max(1, round(picture.width * scale)), max(1, round(picture.height * scale)))
    picture = picture.resize(size, Image.LANCZOS)
    lo, hi, quality = 5, 100, 50
    while True:
        buffer = io.BytesIO()
        picture.save(buffer, "JPEG", quality=quality)
        ratio = buffer.tell() / wanted
        if ratio > 1:
            hi = quality
        else:
            lo = quality
        following = round((lo + hi) / 2)
        if following == quality or abs(ratio - 1) < 0.1:
            break
        quality = following
    with open(target, "wb") as out:
        out.write(buffer.getvalue())


if __name__ == "__main__":
    main()
