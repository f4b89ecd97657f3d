// The separable filtered resampler with integer weights: a horizontal pass over every
// source row into a scratch image of target width and source height, then a vertical pass
// into the target. Channels are independent bytes; the caller supplies and takes the rows,
// so the same arithmetic serves 24-bit, 8-bit and 1-bit pictures.
#pragma once

#include <cstdint>
#include <functional>

#include "processing/resample_kernels.h"

namespace velkaro {

// Extra bytes after each channel plane handed to `readRow`; vector loads may read them.
inline constexpr int kPlanePadding = 32;

struct TSeparableJob {
    int sourceWidth = 0;
    int sourceHeight = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    int channels = 1;  // 1 or 3
    // Fills one plane per channel (sourceWidth bytes each) with source row y.
    std::function<void(int y, uint8_t* const* planes)> readRow;
    // Takes target row r: targetWidth pixels, channels interleaved.
    std::function<void(int r, const uint8_t* row)> writeRow;
    // Optional: after source row y of the first pass (step y) and target row r of the
    // second (step sourceHeight + r).
    std::function<void(int step)> rowDone;
};

// Runs both passes. Writes nothing when a side of the source is 0 or the source is 1 × 1.
void RunSeparableFilter(const TSeparableJob& job, const TResampleKernel& kernel);

// Which inner loops run: the vector ones when the processor has them (default), or the
// plain ones. For tests that check both against each other.
void UseVectorResampling(bool enabled);
bool VectorResamplingActive();

}  // namespace velkaro
