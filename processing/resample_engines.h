// The resampling engines behind ResampleBitmap, one per family. Each takes a source and a
// target already allocated at the new size, and reaches rows only through ScanRow, one row
// of each buffer at a time.
#pragma once

#include <cstdint>

#include "formats/progress.h"
#include "image/vazadirer.h"
#include "processing/resample_kernels.h"

namespace velkaro {

// Progress of an engine: a value goes to the handler only when it differs from the last.
class TResampleProgress {
  public:
    TResampleProgress() = default;
    TResampleProgress(void* sender, const TIEProgressEvent* handler)
        : sender_(sender), handler_(handler && *handler ? handler : nullptr) {}
    bool Active() const { return handler_ != nullptr; }
    void Report(int32_t percent) {
        if (!handler_ || percent == last_) return;
        last_ = percent;
        (*handler_)(sender_, percent);
    }

  private:
    void* sender_ = nullptr;
    const TIEProgressEvent* handler_ = nullptr;
    int32_t last_ = -1;
};

// Sets a buffer's Access for the lifetime of the guard (read-only sources skip the file
// write-back, write-only targets skip the file read); rows handed out are released on the
// way in and out, so each is written back under the Access it was handed out with.
class TAccessGuard {
  public:
    TAccessGuard(TIEBitmap& bitmap, uint8_t access) : bitmap_(bitmap), saved_(bitmap.Access) {
        bitmap.ReleaseRows();  // a row written before must reach the file under the old Access
        bitmap.Access = access;
    }
    ~TAccessGuard() {
        bitmap_.ReleaseRows();
        bitmap_.Access = saved_;
    }
    TAccessGuard(const TAccessGuard&) = delete;
    TAccessGuard& operator=(const TAccessGuard&) = delete;

  private:
    TIEBitmap& bitmap_;
    uint8_t saved_;
};

// Copy of source pixel (trunc(i × srcW/dstW), trunc(r × srcH/dstH)), any pixel format; the
// palette goes along.
void ResampleNearest(TIEBitmap& source, TIEBitmap& target, TResampleProgress progress);

// Separable filter with integer weights. ie24RGB into ie24RGB (with progress), ie8g into
// ie8g, ie1g into a grey ie24RGB target.
void ResampleFiltered(TIEBitmap& source, TIEBitmap& target, const TResampleKernel& kernel,
                      TResampleProgress progress);

// Fixed-point linear interpolation when enlarging, box average when reducing, per axis;
// ie24RGB or ie8g, target in the source's format.
void ResampleFixedPoint(TIEBitmap& source, TIEBitmap& target);

// ie1g source: a copy (staying ie1g) at the same size, otherwise linear on bits read as 0 or
// 255, or a box average when both axes reduce; the target becomes grey ie24RGB.
void ResampleBitsLinearOrBox(TIEBitmap& source, TIEBitmap& target);

// ie24RGB or ie1g source into an ie1g target; black wins (whiteWins false) or white wins.
void ResampleProjection(TIEBitmap& source, TIEBitmap& target, bool whiteWins);

// Area-weighted average (interpolated samples along enlarging axes) for ie24RGB, ie8g,
// ieRGB48 and ieGray16.
void ResampleAreaIntegrating(TIEBitmap& source, TIEBitmap& target, bool bicubic);

}  // namespace velkaro
