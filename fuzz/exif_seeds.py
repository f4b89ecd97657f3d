#!/usr/bin/env python3
"""Writes EXIF fuzz seeds into the folder given: EXIF blocks ("Exif\\0\\0" and a TIFF structure)
in both byte orders, with and without a GPS directory, a maker note and an old-style JPEG
thumbnail (encoded by Pillow), laid out as cameras write them."""
import io
import pathlib
import struct
import sys

from PIL import Image

ASCII, SHORT, LONG, RATIONAL, UNDEFINED, BYTE = 2, 3, 4, 5, 7, 1


def tiff(order, ifds):
    """ifds: list of lists of (tag, type, values); an entry's values may be a callable of the
    directory offsets (for pointers). Directories are chained 0 -> 1 only."""
    size = {ASCII: 1, BYTE: 1, UNDEFINED: 1, SHORT: 2, LONG: 4, RATIONAL: 8}
    code = {SHORT: "H", LONG: "I", RATIONAL: "II"}

    def value_bytes(kind, values):
        if kind in (ASCII, BYTE, UNDEFINED):
            return bytes(values)
        flat = []
        for v in values:
            flat += list(v) if kind == RATIONAL else [v]
        return struct.pack(order + "".join(code[kind] for _ in values), *flat)

    offsets = [0] * len(ifds)
    for _ in range(2):  # the second pass knows every directory's offset
        out = bytearray(b"II*\0" if order == "<" else b"MM\0*") + b"\0\0\0\0"
        for n, ifd in enumerate(ifds):
            entries = []
            for tag, kind, values in sorted(ifd, key=lambda e: e[0]):
                values = values(offsets) if callable(values) else values
                data = value_bytes(kind, values)
                count = len(data) // size[kind]
                if len(data) > 4:
                    out += b"\0" * (len(out) % 2)
                    field = struct.pack(order + "I", len(out))
                    out += data
                else:
                    field = data.ljust(4, b"\0")
                entries.append(struct.pack(order + "HHI", tag, kind, count) + field)
            out += b"\0" * (len(out) % 2)
            offsets[n] = len(out)
            out += struct.pack(order + "H", len(entries)) + b"".join(entries)
            out += struct.pack(order + "I", offsets[1] if n == 0 and len(ifds) > 1 else 0)
        struct.pack_into(order + "I", out, 4, offsets[0])
    return bytes(out)


def thumbnail_jpeg():
    picture = Image.new("RGB", (32, 24))
    for x in range(32):
        for y in range(24):
            picture.putpixel((x, y), (x * 8, y * 10, 128))
    stream = io.BytesIO()
    picture.save(stream, "JPEG", quality=80)
    return stream.getvalue()


def block(order, gps, maker_note):
    jpeg = thumbnail_jpeg()
    ifd0 = [(271, ASCII, b"Maker\0"), (272, ASCII, b"Model 7\0"), (274, SHORT, [6]),
            (282, RATIONAL, [(300, 1)]), (283, RATIONAL, [(300, 1)]), (296, SHORT, [2]),
            (306, ASCII, b"2024:05:06 07:08:09\0"), (34665, LONG, lambda o: [o[2]])]
    exif = [(33434, RATIONAL, [(1, 60)]), (33437, RATIONAL, [(28, 10)]), (34855, SHORT, [200]),
            (36864, UNDEFINED, b"0231"), (36867, ASCII, b"2024:05:06 07:08:09\0"),
            (37510, UNDEFINED, b"ASCII\0\0\0a comment"), (40962, LONG, [4000]),
            (41986, SHORT, [0])]
    if maker_note:
        note = struct.pack(order + "H", 2)
        note += struct.pack(order + "HHI", 1, SHORT, 1) + struct.pack(order + "HH", 7, 0)
        note += struct.pack(order + "HHII", 2, UNDEFINED, 3, 0)  # value in the entry
        exif.append((37500, UNDEFINED, note))
    ifds = [ifd0, None, exif]
    if gps:
        ifd0.append((34853, LONG, lambda o: [o[3]]))
        ifds.append([(0, BYTE, [2, 2, 0, 0]), (1, ASCII, b"N\0"),
                     (2, RATIONAL, [(48, 1), (51, 1), (2412, 100)]), (5, BYTE, [0]),
                     (6, RATIONAL, [(35, 1)])])
    # IFD1: the thumbnail, placed by JPEGInterchangeFormat after the directories.
    ifds[1] = [(256, LONG, [32]), (257, LONG, [24]), (259, SHORT, [6]), (262, SHORT, [6]),
               (513, LONG, [0]), (514, LONG, [len(jpeg)])]
    body = tiff(order, ifds)
    ifds[1][4] = (513, LONG, [len(body)])
    body = tiff(order, ifds) + jpeg
    return b"Exif\0\0" + body


CAMERA_PHOTOS = pathlib.Path(__file__).resolve().parent.parent / "tests" / "data" / "camera"


def camera_blocks():
    """The EXIF blocks of the camera photos in tests/data/camera, as their APP1 segments hold
    them: real layouts (maker notes, old-style thumbnails without size tags, both orders)."""
    for photo in sorted(CAMERA_PHOTOS.glob("*.jpg")):
        data = photo.read_bytes()
        at = 2
        while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] not in (0xD9, 0xDA):
            length = struct.unpack(">H", data[at + 2:at + 4])[0]
            payload = data[at + 4:at + 2 + length]
            if data[at + 1] == 0xE1 and payload.startswith(b"Exif\0\0"):
                yield f"camera-{photo.stem}", payload
                break
            at += 2 + length


def blocks():
    """Every seed block by name."""
    for order in ("<", ">"):
        for gps in (False, True):
            for note in (False, True):
                suffix = ("-gps" if gps else "") + ("-note" if note else "")
                yield f"exif-{'le' if order == '<' else 'be'}{suffix}", block(order, gps, note)


if __name__ == "__main__":
    target = pathlib.Path(sys.argv[1])
    target.mkdir(parents=True, exist_ok=True)
    for name, data in list(blocks()) + list(camera_blocks()):
        (target / name).write_bytes(data)
