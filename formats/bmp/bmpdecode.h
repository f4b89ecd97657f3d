// The BMP pixel decoders: uncompressed rows and run-length data into a row sink.
#pragma once

#include <cstdint>
#include <span>

#include "formats/bmp/bmpheader.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/rowsink.h"

namespace velkaro {

class TIEMask;

// File rows are stored bottom-up unless the header's height was negative.
inline TRowOrder BmpRowOrder(const TBmpHeader& header) {
    return header.topDown ? TRowOrder::TopDown : TRowOrder::BottomUp;
}

// Uncompressed rows of 1, 4, 8, 16, 24 and 32 bits from the reader's position. The 32-bit
// alpha goes into `mask` when it is not null; the caller decides afterwards whether to keep it.
struct TBmpAlphaSeen {
    bool allZero = true;
    bool all255 = true;
};
void DecodeBmpRows(TBoundedReader& reader, const TBmpHeader& header, TRowSink& sink, TIEMask* mask,
                   TBmpAlphaSeen& alphaSeen);

// RLE8 (`rle4` false) or RLE4 data held in memory.
void DecodeBmpRle(std::span<const uint8_t> data, bool rle4, TRowSink& sink);

}  // namespace velkaro
