// One decoded GIF frame and its transfer into an image buffer of the frame's own format.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/gif/gifblocks.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

struct TGifFrame {
    TGifDescriptor descriptor;
    TGifControl control;
    std::vector<TRGB> table;       // the colours the frame's indexes refer to
    std::vector<uint8_t> indexes;  // width x height, rows top to bottom

    int64_t Width() const { return descriptor.width; }
    int64_t Height() const { return descriptor.height; }
    // The pixel at this offset in `indexes` shows what lies beneath the frame.
    bool SeeThrough(size_t offset) const {
        return control.Transparent() && indexes[offset] == control.transparentIndex;
    }
};

// The colours of a frame that has neither a local nor a global table: a grey ramp from black to
// white over the 2 << sizeBits entries the file announces, so that brighter means a higher
// index and an announced two-entry table is black and white.
std::vector<TRGB> GifGreyRamp(int sizeBits);

// ie1g for exactly the table black, white; else ie8p when `native`, else ie24RGB.
TIEPixelFormat GifFrameFormat(const std::vector<TRGB>& table, bool native);

// Allocates `bitmap` at the frame's size in `format` and fills it from the frame's indexes. When
// `mask` is given and the frame is transparent, it receives 0 for every pixel of the
// transparent index and 255 elsewhere, and is reset when no pixel is transparent. False when
// the bitmap cannot be allocated.
bool StoreGifFrame(const TGifFrame& frame, TIEPixelFormat format, TIEBitmap& bitmap,
                   std::unique_ptr<TIEMask>* mask);

}  // namespace velkaro
