#!/usr/bin/env python3
"""Writes JPEG fuzz seeds into the folder given: small pictures encoded by Pillow (baseline,
progressive, grey), with EXIF, XMP, IPTC, ICC and comment segments inserted after the start
of image as cameras and editors write them."""
import io
import pathlib
import struct
import sys

from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import exif_seeds  # noqa: E402
import iptc_seeds  # noqa: E402


def segment(marker, data):
    return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data


def picture(mode, **options):
    image = Image.new(mode, (40, 30))
    for x in range(40):
        for y in range(30):
            image.putpixel((x, y), (x * 6, y * 8, 100) if mode == "RGB" else x * 6)
    stream = io.BytesIO()
    image.save(stream, "JPEG", quality=75, **options)
    return stream.getvalue()


if __name__ == "__main__":
    target = pathlib.Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    exif = dict(exif_seeds.blocks())
    xmp = b"http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'>seed</x:xmpmeta>"
    iptc = b"Photoshop 3.0\0" + iptc_seeds.resource(0x0404, iptc_seeds.DATASETS)
    icc = b"ICC_PROFILE\0\x01\x01" + bytes(range(128))
    metadata = (segment(0xE1, exif["exif-be-gps-note"]) + segment(0xE1, xmp)
                + segment(0xE2, icc) + segment(0xED, iptc) + segment(0xFE, b"a comment"))
    for name, jpeg in (("baseline", picture("RGB")), ("progressive", picture("RGB", progressive=True)),
                       ("grey", picture("L"))):
        (target / name).write_bytes(jpeg)
        (target / f"{name}-metadata").write_bytes(jpeg[:2] + metadata + jpeg[2:])
    plain = picture("RGB")
    (target / "exif-le").write_bytes(plain[:2] + segment(0xE1, exif["exif-le"]) + plain[2:])
    # Whole photos as cameras wrote them.
    for photo in sorted(exif_seeds.CAMERA_PHOTOS.glob("*.jpg")):
        (target / f"camera-{photo.stem}").write_bytes(photo.read_bytes())
