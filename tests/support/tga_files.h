// Targa files written byte by byte for the reader tests, and one ReadTga run over bytes in
// memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/tga/tga.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"

namespace velkaro::testing {

struct TTgaSpec {
    uint8_t imageType = 2;
    uint8_t depth = 24;
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t descriptor = 0;
    uint8_t mapType = 0;
    uint16_t mapFirst = 0;
    uint16_t mapLength = 0;
    uint8_t mapEntryBits = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
};

inline void Put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Header, identification field `id`, `map` (stored as given) and `pixels`.
inline std::vector<uint8_t> TgaBytes(const TTgaSpec& spec, const std::vector<uint8_t>& map,
                                     const std::vector<uint8_t>& pixels,
                                     const std::string& id = {}) {
    std::vector<uint8_t> file = {static_cast<uint8_t>(id.size()), spec.mapType, spec.imageType};
    Put16(file, spec.mapFirst);
    Put16(file, spec.mapLength);
    file.push_back(spec.mapEntryBits);
    for (const uint16_t v : {spec.xOrigin, spec.yOrigin, spec.width, spec.height}) Put16(file, v);
    file.push_back(spec.depth);
    file.push_back(spec.descriptor);
    file.insert(file.end(), id.begin(), id.end());
    file.insert(file.end(), map.begin(), map.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// One pixel of `depth` bits as the file stores it (16 bits: 5 bits a channel).
inline std::vector<uint8_t> TgaPixel(TRGB c, int depth, uint8_t alpha = 255) {
    switch (depth) {
        case 16: {
            const auto v = static_cast<uint16_t>((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
            return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        }
        case 32:
            return {c.b, c.g, c.r, alpha};
        default:
            return {c.b, c.g, c.r};
    }
}

// A picture of `depth` bits (16, 24 or 32, alpha 255) stored in the order `descriptor` gives,
// plain or in packets that run on from row to row; `colour(x, y, w, h)`, row 0 at the top.
inline std::vector<uint8_t> TgaPicture(uint16_t width, uint16_t height, uint8_t depth,
                                       uint8_t descriptor, bool runLength,
                                       TRGB (*colour)(int x, int y, int w, int h)) {
    std::vector<std::vector<uint8_t>> stored;
    for (int k = 0; k < height; ++k) {
        const int y = (descriptor & 0x20) ? k : height - 1 - k;
        for (int j = 0; j < width; ++j) {
            const int x = (descriptor & 0x10) ? width - 1 - j : j;
            stored.push_back(TgaPixel(colour(x, y, width, height), depth));
        }
    }
    std::vector<uint8_t> data;
    for (size_t i = 0; i < stored.size();) {
        size_t run = 1;
        while (runLength && i + run < stored.size() && run < 128 && stored[i + run] == stored[i])
            ++run;
        if (runLength) data.push_back(static_cast<uint8_t>(run > 1 ? 0x80 | (run - 1) : 0));
        data.insert(data.end(), stored[i].begin(), stored[i].end());
        i += runLength ? run : 1;
    }
    const TTgaSpec spec{.imageType = static_cast<uint8_t>(runLength ? 10 : 2),
                        .depth = depth,
                        .width = width,
                        .height = height,
                        .descriptor = descriptor};
    return TgaBytes(spec, {}, data);
}

// One read of a Targa file held in memory.
struct TTgaRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    TIEReadOptions options;
    bool aborting = false;

    explicit TTgaRead(const std::vector<uint8_t>& bytes, bool headerOnly = false,
                      bool ignoreAlpha = false) {
        TMemoryStream stream = StreamOf(bytes);
        TProgressRec progress;
        progress.Aborting = &aborting;
        options.headerOnly = headerOnly;
        options.ignoreAlpha = ignoreAlpha;
        ReadTga(stream, bitmap, params, progress, options);
    }
    bool HasMask() const { return options.alphaMask != nullptr; }
};

}  // namespace velkaro::testing
