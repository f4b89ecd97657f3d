// Icon and cursor files built from their parts, for the reader tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "image/platformbitmap.h"

namespace velkaro::testing {

struct TIconImageSpec {
    uint8_t entryWidth = 2;
    uint8_t entryHeight = 2;
    uint8_t colourCount = 0;
    uint16_t planesOrHotSpotX = 1;
    uint16_t bitCountOrHotSpotY = 0;
    uint32_t headerSize = 40;
    int32_t headerWidth = 2;
    int32_t headerHeight = 4;  // colour rows and mask rows
    uint16_t bitCount = 24;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
    std::vector<TRGB> table;
    std::vector<uint8_t> colourRows;  // bottom row first, padded to 4 bytes
    std::vector<uint8_t> maskRows;
    std::vector<uint8_t> data;  // when not empty, the entry's whole image data instead
};

inline void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline std::vector<uint8_t> IconImageData(const TIconImageSpec& spec) {
    if (!spec.data.empty()) return spec.data;
    std::vector<uint8_t> out;
    PutLE(out, spec.headerSize, 4);
    PutLE(out, static_cast<uint32_t>(spec.headerWidth), 4);
    PutLE(out, static_cast<uint32_t>(spec.headerHeight), 4);
    PutLE(out, 1, 2);
    PutLE(out, spec.bitCount, 2);
    PutLE(out, 0, 4);  // compression
    PutLE(out, 0, 4);  // image size
    PutLE(out, static_cast<uint32_t>(spec.pixelsPerMetreX), 4);
    PutLE(out, static_cast<uint32_t>(spec.pixelsPerMetreY), 4);
    out.resize(spec.headerSize, 0);
    for (const TRGB& c : spec.table) out.insert(out.end(), {c.b, c.g, c.r, 0});
    out.insert(out.end(), spec.colourRows.begin(), spec.colourRows.end());
    out.insert(out.end(), spec.maskRows.begin(), spec.maskRows.end());
    return out;
}

// Type 1 icon or 2 cursor; the images follow the directory in order.
inline std::vector<uint8_t> BuildIcon(uint16_t type, const std::vector<TIconImageSpec>& images) {
    std::vector<uint8_t> out;
    PutLE(out, 0, 2);
    PutLE(out, type, 2);
    PutLE(out, static_cast<uint32_t>(images.size()), 2);
    std::vector<uint8_t> data;
    const size_t directoryEnd = 6 + 16 * images.size();
    for (const TIconImageSpec& image : images) {
        const std::vector<uint8_t> bytes = IconImageData(image);
        out.insert(out.end(), {image.entryWidth, image.entryHeight, image.colourCount, 0});
        PutLE(out, image.planesOrHotSpotX, 2);
        PutLE(out, image.bitCountOrHotSpotY, 2);
        PutLE(out, static_cast<uint32_t>(bytes.size()), 4);
        PutLE(out, static_cast<uint32_t>(directoryEnd + data.size()), 4);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Rows padded to 4 bytes, in the order given.
inline std::vector<uint8_t> PaddedRows(std::initializer_list<std::vector<uint8_t>> rows) {
    std::vector<uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

}  // namespace velkaro::testing
