// Fitting a picture into the box while its reader decodes it.
#pragma once

#include <cstdint>
#include <memory>

#include "formats/readoptions.h"
#include "image/vazadirer.h"

namespace velkaro {

class TSeparableStream;

// The resample request that fits width × height into maxWidth × maxHeight keeping the aspect
// ratio: the box's width with the height following (−1), or the other way round when the
// picture is relatively taller than the box.
struct TFitRequest {
    int32_t newWidth = -1;
    int32_t newHeight = -1;
};
TFitRequest FitRequestFor(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight);

// True when a picture is left at its size: enlarging is off and it fits the box as it is.
bool KeepsItsSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight, bool enlarge);

// A row stream that puts each row through the Lanczos3 resampler as it arrives, so the
// picture's full size is never held: a few rows of it and the fitted picture. Gives the bytes
// that loading the whole picture and resampling it give. Declines pictures that keep their
// size, which the reader then loads whole.
class TFitRowStream final : public TRowStream {
  public:
    TFitRowStream(int32_t maxWidth, int32_t maxHeight, bool enlarge = true);
    ~TFitRowStream() override;

    bool Begin(int32_t width, int32_t height) override;
    void Row(int32_t y, const uint8_t* pixels) override;

    // True once a reader began sending rows.
    bool Started() const { return resampler_ != nullptr; }
    // Completes the picture with black rows for those the reader never sent (a broken-off
    // picture holds black rows there) and returns it; empty when nothing began.
    TIEBitmap& Finish();

  private:
    int32_t maxWidth_;
    int32_t maxHeight_;
    bool enlarge_;
    int32_t sourceWidth_ = 0;
    int32_t sourceHeight_ = 0;
    std::unique_ptr<TSeparableStream> resampler_;
    TIEBitmap fitted_;
};

}  // namespace velkaro
