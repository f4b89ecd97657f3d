// The bitmap image of an icon or cursor entry: its header, colour rows and 1-bit mask rows.
#pragma once

#include <cstdint>

#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/iemask.h"
#include "formats/toolkit/indexpalette.h"
#include "formats/toolkit/rowsink.h"

namespace velkaro {

inline constexpr int64_t kIconImageHeaderBytes = 40;

struct TIconImageHeader {
    uint32_t size = 0;  // of the header; the colour table follows it
    int32_t width = 0;
    int32_t height = 0;  // colour rows and mask rows: twice the picture's height
    uint16_t bitCount = 0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
};

// Reads the header at the reader's position (missing bytes read as zero).
TIconImageHeader ReadIconImageHeader(TBoundedReader& reader);

// The bitmap-header variants: anything else at an entry's offset is not a bitmap image.
bool IsIconImageHeaderSize(uint32_t size);

// The depths an entry's pixels can be decoded at.
bool IsDecodableIconDepth(int bitCount);

struct TIconPixelsSetup {
    int bitCount = 0;
    TIndexPalette palette;
    TRGB background;          // colour of the transparent pixels of 4- and 8-bit images
    TIEMask* mask = nullptr;  // null: the transparency is not wanted
};

// Reads the colour rows (bottom row first) from the reader's position and then, where the
// depth uses them, the mask rows, into the allocated buffer of the sink (ie1g for 1 bit, else
// ie24RGB). Transparent pixels get mask value 0. Rows the data lack stay as allocated.
void DecodeIconPixels(TBoundedReader& reader, TRowSink& sink, const TIconPixelsSetup& setup);

}  // namespace velkaro
