// The fixed-layout parts of a GIF file: header with logical screen, colour tables, graphic
// control extension and image descriptor. Values are little-endian; colour tables are stored
// red, green, blue and handed out blue, green, red.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/toolkit/boundedreader.h"
#include "image/platformbitmap.h"

namespace velkaro {

inline constexpr uint8_t kGifExtension = 0x21;
inline constexpr uint8_t kGifImageDescriptor = 0x2C;
inline constexpr uint8_t kGifTrailer = 0x3B;
inline constexpr uint8_t kGifGraphicControl = 0xF9;
inline constexpr uint8_t kGifComment = 0xFE;

// A colour table as announced by a packed byte: present or not, and its size bits s
// (2 << s entries).
struct TGifTableInfo {
    bool present = false;
    int sizeBits = 0;
    int Entries() const { return 2 << sizeBits; }
};

struct TGifHeader {
    bool complete = false;  // all 13 bytes were there
    std::string signature;  // the first six bytes, e.g. "GIF89a"
    uint16_t screenWidth = 0;
    uint16_t screenHeight = 0;
    TGifTableInfo globalTable;
    uint8_t backgroundIndex = 0;
    uint8_t aspect = 0;
    bool IsGif() const { return signature.starts_with("GIF"); }
};

// The values of a graphic control extension (all 0 when a frame has none).
struct TGifControl {
    uint8_t packed = 0;
    uint16_t delay = 0;  // hundredths of a second
    uint8_t transparentIndex = 0;
    bool Transparent() const { return (packed & 1) != 0; }
    uint8_t Disposal() const { return (packed >> 2) & 7; }
};

struct TGifDescriptor {
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool interlaced = false;
    TGifTableInfo localTable;
};

TGifHeader ReadGifHeader(TBoundedReader& reader);
// `entries` colours of three bytes; entries the stream lacks are black.
std::vector<TRGB> ReadGifColourTable(TBoundedReader& reader, int entries);
// The sub-blocks after the label: packed, delay and index from the first (zero where it is
// short), the rest passed over.
TGifControl ReadGifControl(TBoundedReader& reader);
// The nine bytes after the 0x2C introducer.
TGifDescriptor ReadGifDescriptor(TBoundedReader& reader);

}  // namespace velkaro
