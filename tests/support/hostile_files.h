// Small files of every format that declare more than they hold: huge pictures in a few bytes,
// and structures (scans, frames, strips, chunks) repeated far beyond what real files use.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace velkaro::testing {

using TBytes = std::vector<uint8_t>;

inline void PutLE(TBytes& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void PutBE(TBytes& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
inline void Append(TBytes& out, const TBytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}
inline void AppendText(TBytes& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

inline TBytes Deflated(const TBytes& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    TBytes out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

inline TBytes PngChunk(const char* type, const TBytes& data) {
    TBytes out;
    PutBE(out, data.size(), 4);
    const size_t typeAt = out.size();
    AppendText(out, type);
    Append(out, data);
    const uLong crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    PutBE(out, crc, 4);
    return out;
}

// An 8-bit RGBA PNG whose image data hold 64 zero bytes; `between` goes before them.
inline TBytes PngDeclaring(uint32_t width, uint32_t height, const TBytes& between = {}) {
    TBytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    TBytes header;
    PutBE(header, width, 4);
    PutBE(header, height, 4);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    Append(out, PngChunk("IHDR", header));
    Append(out, between);
    Append(out, PngChunk("IDAT", Deflated(TBytes(64, 0))));
    Append(out, PngChunk("IEND", {}));
    return out;
}

// `count` zTXt chunks, each inflating to `inflatedBytes` zero bytes.
inline TBytes PngCompressedTexts(int count, size_t inflatedBytes) {
    TBytes text = {'k', 0, 0};
    Append(text, Deflated(TBytes(inflatedBytes, 0)));
    const TBytes chunk = PngChunk("zTXt", text);
    TBytes out;
    for (int i = 0; i < count; ++i) Append(out, chunk);
    return out;
}

// A 24-bit BMP without pixel data.
inline TBytes BmpDeclaring(uint32_t width, uint32_t height) {
    TBytes out = {'B', 'M'};
    PutLE(out, 54, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, width, 4);
    PutLE(out, height, 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    out.resize(54, 0);
    return out;
}

inline TBytes JpegSegment(uint8_t marker, const TBytes& data) {
    const size_t length = data.size() + 2;
    TBytes out(data.size() + 4);
    out[0] = 0xFF;
    out[1] = marker;
    out[2] = static_cast<uint8_t>(length >> 8);
    out[3] = static_cast<uint8_t>(length);
    std::copy(data.begin(), data.end(), out.begin() + 4);
    return out;
}

// A one-component JPEG (baseline, or progressive with `scans` DC scans that carry no data)
// with a quantisation and a one-code Huffman table.
inline TBytes JpegDeclaring(uint16_t width, uint16_t height, int scans = 1,
                            bool progressive = false) {
    TBytes out = {0xFF, 0xD8};
    TBytes quant = {0};
    quant.resize(65, 1);
    Append(out, JpegSegment(0xDB, quant));
    TBytes frame = {8};
    PutBE(frame, height, 2);
    PutBE(frame, width, 2);
    frame.insert(frame.end(), {1, 1, 0x11, 0});
    Append(out, JpegSegment(progressive ? 0xC2 : 0xC0, frame));
    TBytes huffman = {0x00, 1};
    huffman.resize(17, 0);
    huffman.push_back(0);
    Append(out, JpegSegment(0xC4, huffman));
    huffman[0] = 0x10;
    Append(out, JpegSegment(0xC4, huffman));
    const TBytes scan =
        JpegSegment(0xDA, {1, 1, 0x00, 0, static_cast<uint8_t>(progressive ? 0 : 63), 0});
    for (int i = 0; i < scans; ++i) Append(out, scan);
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// A GIF screen of `width` × `height` with a global table of two colours and `frames` frames:
// the first covers the screen, the others are 1 × 1 with a control extension each.
inline TBytes GifDeclaring(uint16_t width, uint16_t height, int frames = 1) {
    TBytes out;
    AppendText(out, "GIF89a");
    PutLE(out, width, 2);
    PutLE(out, height, 2);
    out.insert(out.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    const auto frame = [&out](uint16_t w, uint16_t h) {
        out.push_back(0x2C);
        PutLE(out, 0, 4);
        PutLE(out, w, 2);
        PutLE(out, h, 2);
        out.insert(out.end(), {0, 2, 2, 0x44, 0x01, 0});  // clear, index 0, end
    };
    frame(width, height);
    for (int i = 1; i < frames; ++i) {
        out.insert(out.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
        frame(1, 1);
    }
    out.push_back(0x3B);
    return out;
}

// An uncompressed 8-bit grey TIFF of `width` × `height` in `strips` strips (rows spread
// evenly) whose data are one zero byte per row of `width` ≤ 1, else all missing.
inline TBytes TiffDeclaring(uint32_t width, uint32_t height, uint32_t strips = 1) {
    const uint32_t rowsPerStrip = (height + strips - 1) / strips;
    const uint32_t stripBytes = width <= 1 ? rowsPerStrip : 0;
    const uint32_t dataAt = 8;
    const uint32_t offsetsAt = dataAt + stripBytes * strips;
    const uint32_t countsAt = offsetsAt + 4 * strips;
    const uint32_t directoryAt = countsAt + 4 * strips;
    TBytes out = {'I', 'I', 42, 0};
    PutLE(out, directoryAt, 4);
    out.resize(offsetsAt, 0);
    for (uint32_t i = 0; i < strips; ++i) PutLE(out, dataAt + i * stripBytes, 4);
    for (uint32_t i = 0; i < strips; ++i) PutLE(out, stripBytes, 4);
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const std::initializer_list<Entry> entries = {
        {256, 4, 1, width},
        {257, 4, 1, height},
        {258, 3, 1, 8},
        {259, 3, 1, 1},
        {262, 3, 1, 1},
        {273, 4, strips, offsetsAt},
        {277, 3, 1, 1},
        {278, 4, 1, rowsPerStrip},
        {279, 4, strips, countsAt},
    };
    PutLE(out, entries.size(), 2);
    for (const Entry& e : entries) {
        PutLE(out, e.tag, 2);
        PutLE(out, e.type, 2);
        PutLE(out, e.count, 4);
        if (strips == 1 && (e.tag == 273 || e.tag == 279)) {
            PutLE(out, e.tag == 273 ? dataAt : stripBytes, 4);
        } else {
            PutLE(out, e.value, e.type == 3 && e.count == 1 ? 2 : 4);
            if (e.type == 3 && e.count == 1) PutLE(out, 0, 2);
        }
    }
    PutLE(out, 0, 4);
    return out;
}

// A true-colour PCX header with no data.
inline TBytes PcxDeclaring(uint16_t width, uint16_t height) {
    TBytes out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    const auto put16 = [&out](size_t at, uint16_t value) {
        out[at] = static_cast<uint8_t>(value);
        out[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    put16(8, static_cast<uint16_t>(width - 1));
    put16(10, static_cast<uint16_t>(height - 1));
    out[65] = 3;
    put16(66, static_cast<uint16_t>(width + (width & 1)));
    put16(68, 1);
    return out;
}

// A run-length true-colour Targa header with no data.
inline TBytes TgaDeclaring(uint16_t width, uint16_t height) {
    TBytes out = {0, 0, 10};
    PutLE(out, 0, 5);
    PutLE(out, 0, 4);
    PutLE(out, width, 2);
    PutLE(out, height, 2);
    out.insert(out.end(), {24, 0x20});
    return out;
}

// An icon whose one image is `png`.
inline TBytes IconHolding(const TBytes& png) {
    TBytes out;
    PutLE(out, 0, 2);
    PutLE(out, 1, 2);
    PutLE(out, 1, 2);
    out.insert(out.end(), {0, 0, 0, 0});
    PutLE(out, 1, 2);
    PutLE(out, 32, 2);
    PutLE(out, png.size(), 4);
    PutLE(out, 22, 4);
    Append(out, png);
    return out;
}

// A binary graymap header with `data` bytes of samples.
inline TBytes PgmDeclaring(uint32_t width, uint32_t height, size_t data = 16) {
    TBytes out;
    AppendText(out, "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n");
    out.resize(out.size() + data, 0);
    return out;
}

// A wireless bitmap header (multi-byte integers) with 16 bytes of rows.
inline TBytes WbmpDeclaring(uint32_t width, uint32_t height) {
    TBytes out = {0, 0};
    for (const uint32_t value : {width, height}) {
        TBytes groups;
        uint32_t rest = value;
        do {
            groups.insert(groups.begin(), static_cast<uint8_t>(rest & 0x7F));
            rest >>= 7;
        } while (rest != 0);
        for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
        Append(out, groups);
    }
    out.resize(out.size() + 16, 0);
    return out;
}

}  // namespace velkaro::testing
