// What every reader is asked to do and what it hands back besides pixels and parameters.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/toolkit/iemask.h"

namespace velkaro {

// Takes a picture's rows while a reader decodes them, instead of the buffer.
class TRowStream {
  public:
    virtual ~TRowStream() = default;
    // Called once, before the first row, with the picture's size; false declines, and the
    // reader fills the buffer as usual.
    virtual bool Begin(int32_t width, int32_t height) = 0;
    // Row y (0, 1, 2, ... in order) as ie24RGB pixels (B,G,R bytes), `width` of them. A reader
    // that stops early leaves the rest of the rows unsent.
    virtual void Row(int32_t y, const uint8_t* pixels) = 0;
    // Whether, after Begin, CMYK rows may come as inks (CmykRow) rather than as B,G,R pixels:
    // the stream then converts them itself, perhaps on another thread.
    virtual bool TakesInks() const { return false; }
    // Row y as four bytes of inks per pixel (complemented, as ConvertColorRow takes crCMYK),
    // to be converted with ConvertColorRow(inks, crCMYK, ..., crBGR, width, context).
    virtual void CmykRow(int32_t /*y*/, const uint8_t* /*inks*/, void* /*context*/) {}
};

// The last argument of every reader, Read<Format>(stream, bitmap, params, progress, options).
// A format with options of its own derives from this record.
struct TIEReadOptions {
    // Fill the parameter record only: nothing is allocated and no pixel is read.
    bool headerOnly = false;
    // Readers that find alpha in a file hand it out in `alphaMask` unless this is set.
    bool ignoreAlpha = false;
    // Out: the alpha a reader found, for the caller to turn into the buffer's alpha channel.
    std::unique_ptr<TIEMask> alphaMask;
    // When set, a reader whose rows arrive top-down as 24-bit pixels, and which has nothing to
    // do to the whole picture after its rows (no alpha, no turning), may send them here and
    // leave the buffer empty. Readers that cannot ignore it.
    TRowStream* rowStream = nullptr;
};

}  // namespace velkaro
