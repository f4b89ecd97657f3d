// GIF files made in the tests: a plain LZW encoder, a packer for hand-picked code sequences and
// a writer of whole files from a description of their screen, frames and extensions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velkaro::testing {

struct TGifColour {
    uint8_t r = 0, g = 0, b = 0;
};

// Packs codes least significant bit first, as GIF LZW data.
class TGifCodePacker {
  public:
    void Put(int code, int width) {
        for (int bit = 0; bit < width; ++bit, ++bits_) {
            if (bits_ % 8 == 0) bytes_.push_back(0);
            if ((code >> bit) & 1) bytes_.back() |= static_cast<uint8_t>(1 << (bits_ % 8));
        }
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    int64_t bits_ = 0;
};

// A textbook LZW encoder: clear code first, end code last, code widths up to 12 bits. With
// `clearWhenFull` a full dictionary is followed by a clear code; without, the encoder goes on
// with the full dictionary, as GIF allows.
inline std::vector<uint8_t> GifLzwEncode(std::span<const uint8_t> indexes, int minCodeSize,
                                         bool clearWhenFull = true) {
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    TGifCodePacker packer;
    std::map<int, int> dictionary;  // prefix * 256 + byte -> code
    int next = end + 1;
    int width = minCodeSize + 1;
    packer.Put(clear, width);
    int prefix = -1;
    const auto emit = [&](int code) {
        packer.Put(code, width);
        if (next >= (1 << width) && width < 12) ++width;
    };
    for (const uint8_t index : indexes) {
        if (prefix < 0) {
            prefix = index;
            continue;
        }
        const int key = prefix * 256 + index;
        if (const auto found = dictionary.find(key); found != dictionary.end()) {
            prefix = found->second;
            continue;
        }
        emit(prefix);
        if (next < 4096) {
            dictionary[key] = next++;
        } else if (clearWhenFull) {
            packer.Put(clear, width);
            dictionary.clear();
            next = end + 1;
            width = minCodeSize + 1;
        }
        prefix = index;
    }
    if (prefix >= 0) emit(prefix);
    packer.Put(end, width);
    return packer.Bytes();
}

// The minimum code size byte, `data` in sub-blocks of at most `blockSize` bytes, the zero size.
inline std::vector<uint8_t> GifImageData(int minCodeSize, const std::vector<uint8_t>& data,
                                         size_t blockSize = 255) {
    std::vector<uint8_t> out = {static_cast<uint8_t>(minCodeSize)};
    for (size_t at = 0; at < data.size(); at += blockSize) {
        const size_t n = std::min(blockSize, data.size() - at);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
    return out;
}

// Display-order rows of a frame put into the order an interlaced file stores them.
inline std::vector<uint8_t> GifInterlaceRows(const std::vector<uint8_t>& indexes, int width,
                                             int height) {
    std::vector<uint8_t> out;
    for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
        for (int y = start; y < height; y += step) {
            out.insert(out.end(), indexes.begin() + y * width, indexes.begin() + (y + 1) * width);
        }
    }
    return out;
}

struct TGifControlSpec {
    uint8_t disposal = 0;
    bool transparent = false;
    uint8_t transparentIndex = 0;
    uint16_t delay = 0;
};

struct TGifFrameSpec {
    uint16_t left = 0, top = 0, width = 1, height = 1;
    std::vector<TGifColour> localTable;  // none when empty
    bool interlaced = false;
    std::optional<TGifControlSpec> control;
    std::vector<uint8_t> indexes;              // display order, width x height
    std::optional<std::vector<uint8_t>> data;  // image data as stored, instead of `indexes`
    int minCodeSize = 0;                       // 0: from the table size
};

struct TGifFileSpec {
    std::string signature = "GIF89a";
    uint16_t screenWidth = 1, screenHeight = 1;
    std::vector<TGifColour> globalTable;  // none when empty
    int globalSizeBits = -1;              // announced size bits without a table (-1: 0)
    uint8_t background = 0;
    uint8_t aspect = 0;
    std::vector<std::vector<uint8_t>> commentBlocks;  // one comment extension of these blocks
    std::vector<TGifFrameSpec> frames;
};

inline int GifSizeBits(size_t entries) {
    int bits = 0;
    while ((size_t{2} << bits) < entries && bits < 7) ++bits;
    return bits;
}

inline void PutLE16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutGifTable(std::vector<uint8_t>& out, const std::vector<TGifColour>& table) {
    const size_t entries = size_t{2} << GifSizeBits(table.size());
    for (size_t i = 0; i < entries; ++i) {
        const TGifColour c = i < table.size() ? table[i] : TGifColour{};
        out.insert(out.end(), {c.r, c.g, c.b});
    }
}

inline std::vector<uint8_t> BuildGif(const TGifFileSpec& spec) {
    std::vector<uint8_t> out(spec.signature.begin(), spec.signature.end());
    PutLE16(out, spec.screenWidth);
    PutLE16(out, spec.screenHeight);
    const bool global = !spec.globalTable.empty();
    const int globalBits =
        global ? GifSizeBits(spec.globalTable.size()) : std::max(0, spec.globalSizeBits);
    out.push_back(static_cast<uint8_t>((global ? 0x80 : 0) | globalBits));
    out.push_back(spec.background);
    out.push_back(spec.aspect);
    if (global) PutGifTable(out, spec.globalTable);
    if (!spec.commentBlocks.empty()) {
        out.insert(out.end(), {0x21, 0xFE});
        for (const auto& block : spec.commentBlocks) {
            out.push_back(static_cast<uint8_t>(block.size()));
            out.insert(out.end(), block.begin(), block.end());
        }
        out.push_back(0);
    }
    for (const TGifFrameSpec& frame : spec.frames) {
        if (frame.control) {
            const TGifControlSpec& c = *frame.control;
            out.insert(
                out.end(),
                {0x21, 0xF9, 4, static_cast<uint8_t>((c.disposal << 2) | (c.transparent ? 1 : 0))});
            PutLE16(out, c.delay);
            out.insert(out.end(), {c.transparentIndex, 0});
        }
        out.push_back(0x2C);
        for (const int value : {frame.left, frame.top, frame.width, frame.height})
            PutLE16(out, value);
        const bool local = !frame.localTable.empty();
        const int localBits = local ? GifSizeBits(frame.localTable.size()) : 0;
        out.push_back(
            static_cast<uint8_t>((local ? 0x80 | localBits : 0) | (frame.interlaced ? 0x40 : 0)));
        if (local) PutGifTable(out, frame.localTable);
        if (frame.data) {
            out.insert(out.end(), frame.data->begin(), frame.data->end());
            continue;
        }
        const int minCodeSize = frame.minCodeSize > 0
                                    ? frame.minCodeSize
                                    : std::max(2, (local ? localBits : globalBits) + 1);
        const std::vector<uint8_t> stored =
            frame.interlaced ? GifInterlaceRows(frame.indexes, frame.width, frame.height)
                             : frame.indexes;
        const std::vector<uint8_t> image =
            GifImageData(minCodeSize, GifLzwEncode(stored, minCodeSize));
        out.insert(out.end(), image.begin(), image.end());
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace velkaro::testing
