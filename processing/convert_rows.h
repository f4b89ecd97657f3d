// Row kernels of the pixel-format conversion: each turns one row of one format into one row
// of another, with no per-pixel dispatch on the format.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/vazadirer.h"

namespace velkaro {

using TRowKernel = void (*)(const uint8_t* source, uint8_t* target, int32_t width);

// The kernel converting `from` rows straight into `to` rows, or null when the pair goes
// through ie24RGB (or needs a palette: ie8p sources, ie8p and ie1g targets of colours).
TRowKernel DirectRowKernel(TIEPixelFormat from, TIEPixelFormat to);

// Hands out every row of a buffer as B,G,R pixels, whatever its format. A row stays valid
// until the next call (an ie24RGB source is handed out in place, unconverted).
class TBgrRowReader {
  public:
    explicit TBgrRowReader(TIEBitmap& source);
    const uint8_t* Row(int y);

  private:
    TIEBitmap& source_;
    TIEPixelFormat format_;
    TRowKernel toBgr_ = nullptr;
    std::array<TRGB, 256> palette_{};
    std::vector<uint8_t> scratch_;
};

}  // namespace velkaro
