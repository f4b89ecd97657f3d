// The separable filtered resampler with integer weights: a horizontal pass over each source
// row into a ring of rows of target width, and a vertical pass that makes each target row as
// soon as the last source row it needs has been through the first. Channels are independent
// bytes; the caller supplies and takes the rows, so the same arithmetic serves 24-bit, 8-bit
// and 1-bit pictures, and a reader can feed rows while it decodes them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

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
    // Optional: after each row of either pass, with the number of rows done so far minus
    // one (0 .. sourceHeight + targetHeight - 1, rising).
    std::function<void(int step)> rowDone;
};

// Runs both passes. Writes nothing when a side of the source is 0 or the source is 1 × 1.
void RunSeparableFilter(const TSeparableJob& job, const TResampleKernel& kernel);

// The two passes fed one source row at a time, top to bottom (the job's readRow is not used).
// Holds only as many first-pass rows as one target row spans, so a picture of any height needs
// a few rows of memory. Gives the same bytes as RunSeparableFilter.
class TSeparableStream {
  public:
    TSeparableStream(const TSeparableJob& job, const TResampleKernel& kernel);

    // One plane per channel for the next source row (sourceWidth bytes each, then padding).
    uint8_t* const* Planes() { return planes_; }
    // Takes the row written into Planes(); writes every target row it completes. Rows beyond
    // the source's height are ignored.
    void Push();
    int RowsPushed() const { return pushed_; }

  private:
    void WriteTargetRow(int r);

    TSeparableJob job_;
    bool active_ = false;
    bool vector_ = false;
    TContributorTable columns_;
    TContributorTable rows_;
    size_t rowBytes_ = 0;
    size_t stride_ = 0;
    std::vector<uint8_t> planeStore_;
    uint8_t* planes_[3] = {};
    // Source row n lives in slot n % ringRows_ while a target row still needs it.
    int ringRows_ = 1;
    std::vector<uint8_t> ring_;
    // Per target row: the highest source row it reads, and the rows pushed before it is made.
    std::vector<int> lastSourceRow_;
    int pushed_ = 0;
    int written_ = 0;
    int steps_ = 0;
    std::vector<uint8_t> target_;
    std::vector<const uint8_t*> rowPointers_;
    std::vector<int32_t> weights_;
    std::vector<int32_t> pairWeights_;  // 16-bit weights of rows k and k + 1 in one word
};

// Splits `count` pixels of three interleaved bytes into three planes.
void SplitPixels3(const uint8_t* pixels, int count, uint8_t* const* planes);

// Which inner loops run: the vector ones when the processor has them (default), or the
// plain ones. For tests that check both against each other.
void UseVectorResampling(bool enabled);
bool VectorResamplingActive();

}  // namespace velkaro
