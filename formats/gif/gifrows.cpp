/*
 * Steps through a frame's rows in the order they arrive, using the interlace pass tables below.
 */
#include "formats/gif/gifrows.h"

namespace velkaro {
namespace {

constexpr int kPasses = 4;
constexpr int64_t kPassStart[kPasses] = {0, 4, 2, 1};
constexpr int64_t kPassStep[kPasses] = {8, 8, 4, 2};

}  // namespace

TGifRowOrder::TGifRowOrder(int64_t height, bool interlaced)
    : height_(height), interlaced_(interlaced) {
    if (height_ <= 0) {
        // An empty frame is finished from the start, so nothing is written.
        row_ = -1;
    } else if (interlaced_) {
        StartPass(0);
    }
}

void TGifRowOrder::Next() {
    if (row_ < 0) return;
    if (!interlaced_) {
        row_ = row_ + 1 < height_ ? row_ + 1 : -1;
        return;
    }
    row_ += kPassStep[pass_];
    if (row_ >= height_) StartPass(pass_ + 1);
}

void TGifRowOrder::StartPass(int pass) {
    // Passes that start beyond the frame are skipped: a height of 3 visits row 0, then 2, then 1,
    // then ends.
    for (pass_ = pass; pass_ < kPasses; ++pass_) {
        if (kPassStart[pass_] < height_) {
            row_ = kPassStart[pass_];
            return;
        }
    }
    row_ = -1;
}

}  // namespace velkaro
