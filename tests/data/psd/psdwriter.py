"""Writes Photoshop files by hand: header, colour mode data, image resources, a layer and
mask section and the merged picture, raw or run-length. Shared by make_fixtures.py and
fuzz/psd_seeds.py; needs nothing beyond the standard library."""
import struct


def packbits(row):
    """PackBits of one row: runs of three or more equal bytes as repeats, the rest as
    literal groups of at most 128 bytes."""
    out, i = bytearray(), 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += struct.pack(">bB", 1 - run, row[i])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128:
            if i + 2 < len(row) and row[i] == row[i + 1] == row[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def resource(number, data, name=b""):
    """One image resource block; the name is a length byte and characters padded to even."""
    name_field = bytes([len(name)]) + name
    if len(name_field) % 2:
        name_field += b"\0"
    block = b"8BIM" + struct.pack(">H", number) + name_field + struct.pack(">I", len(data)) + data
    return block + (b"\0" if len(data) % 2 else b"")


def resolution(dpi_x, dpi_y):
    return resource(1005, struct.pack(">iHHiHH", dpi_x << 16, 1, 1, dpi_y << 16, 1, 1))


def image_data(planes, width, depth, run_length):
    """The merged picture: planes of rows (bytes objects, one per row) per channel."""
    if not run_length:
        return struct.pack(">H", 0) + b"".join(b"".join(rows) for rows in planes)
    packed = [[packbits(row) for row in rows] for rows in planes]
    counts = b"".join(struct.pack(">H", len(row)) for rows in packed for row in rows)
    return struct.pack(">H", 1) + counts + b"".join(b"".join(rows) for rows in packed)


def layer_section(layers):
    """layers: (top, left, bottom, right, [(channel id, stored bytes)]) per layer."""
    records, data = b"", b""
    for top, left, bottom, right, channels in layers:
        records += struct.pack(">iiiiH", top, left, bottom, right, len(channels))
        for channel_id, stored in channels:
            records += struct.pack(">hI", channel_id, len(stored))
            data += stored
        extra = struct.pack(">II", 0, 0) + b"\x03one"
        records += b"8BIMnorm" + bytes([255, 0, 0, 0]) + struct.pack(">I", len(extra)) + extra
    info = struct.pack(">h", len(layers)) + records + data
    if len(info) % 2:
        info += b"\0"
    return struct.pack(">I", len(info)) + info + struct.pack(">I", 0)


def psd(width, height, depth, mode, planes, colour_data=b"", resources=b"", layers=b"",
        run_length=False):
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, len(planes), height, width, depth, mode)
    sections = b"".join(struct.pack(">I", len(s)) + s for s in (colour_data, resources, layers))
    return header + sections + image_data(planes, width, depth, run_length)
