// The screen on which the frames of an animation are drawn one after the other, the way a
// viewer shows the animation at a given frame.
#pragma once

#include <cstdint>

#include "formats/gif/gifframe.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

class TGifCanvas {
  public:
    // Draws into `bitmap` (ie24RGB), whose alpha is kept apart in Alpha().
    explicit TGifCanvas(TIEBitmap& bitmap) : pixels_(bitmap) {}

    bool Started() const { return started_; }
    // Clears the previous frame's rectangle to `background` with alpha 0 when that frame asked
    // to be disposed of (method 2), makes the canvas at least width x height (first: all
    // `background` with alpha 0; grown: the new area `background` with alpha 255) and draws
    // the frame at its position, clipped, its transparent pixels leaving the canvas as it was.
    // False when the canvas cannot be allocated.
    bool Add(const TGifFrame& frame, int64_t width, int64_t height, TRGB background);

    TIEMask& Alpha() { return alpha_; }

  private:
    struct TRect {
        int64_t left = 0, top = 0, width = 0, height = 0;
    };

    bool Start(int64_t width, int64_t height, TRGB background);
    bool Grow(int64_t width, int64_t height, TRGB background);
    // Clipped to the canvas.
    void Fill(const TRect& rect, TRGB colour, uint8_t alpha);
    void Draw(const TGifFrame& frame);

    TIEBitmap& pixels_;
    TIEMask alpha_;
    bool started_ = false;
    TRect previous_;
    uint8_t previousDisposal_ = 0;
};

}  // namespace velkaro
