// Per-row progress shared by the JPEG reader and writer.
#pragma once

#include <cstdint>

#include "base/progress.h"

namespace velkaro {

// Starts per-row progress for `height` rows: factor 100 / height, nothing reported yet.
inline void StartJpegRowProgress(TProgressRec& progress, int32_t height) {
    progress.per1 = 100.0 / height;
    progress.val = 0;
    progress.lastPercent = -1;
}

// Adds rows done and reports the truncated percentage when it changed. The product is formed
// in extended precision: with a factor that is not exact (height 300) the last row gives 99
// rather than 100, and the finish step reports the 100.
inline void AddJpegRows(TProgressRec& progress, int32_t rows) {
    progress.val += rows;
    const auto percent = static_cast<int32_t>(static_cast<long double>(progress.val) *
                                              static_cast<long double>(progress.per1));
    if (percent != progress.lastPercent) {
        progress.lastPercent = percent;
        if (progress.fOnProgress) progress.fOnProgress(progress.Sender, percent);
    }
}

}  // namespace velkaro
