// The directory at the start of icon and cursor files.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

inline constexpr int64_t kIconDirectoryHeaderBytes = 6;
inline constexpr int64_t kIconEntryBytes = 16;

struct TIconEntry {
    uint8_t width = 0;  // 0: 256 or more, the image header tells
    uint8_t height = 0;
    uint8_t colourCount = 0;  // 0: 256 or more
    uint16_t planesOrHotSpotX = 0;
    uint16_t bitCountOrHotSpotY = 0;
    uint32_t dataSize = 0;
    uint32_t dataOffset = 0;  // from the start of the directory
};

// Entry `index` of the directory starting at `start`; nullopt when the entry is not wholly
// in the data.
std::optional<TIconEntry> ReadIconEntry(TBoundedReader& reader, int64_t start, int64_t index);

// The bits a colour count needs: the smallest k with count <= 2^k (0 for 0 and 1).
int BitsForColourCount(int count);

}  // namespace velkaro
