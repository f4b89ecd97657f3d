/*
 * Fits a picture into the box while it is decoded. Begin chooses the binding side with
 * FitRequestFor, allocates the fitted 24-bit RGB bitmap and builds a Lanczos3 separable resampler
 * whose writeRow copies each finished row into it. Row splits each interleaved row into three
 * planes and pushes it, and Finish pushes black rows for any not sent. Begin works once per stream
 * and declines pictures that keep their size.
 */
#include "library/fitstream.h"

#include <cstring>

#include "processing/resample.h"
#include "processing/resample_filtered.h"

namespace velkaro {

TFitRequest FitRequestFor(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight) {
    // Example: a 4000 x 2000 picture (ratio 0.5) in an 800 x 600 box (0.75) binds on the width,
    // giving {800, -1}; a 2000 x 4000 one (2.0) binds on the height, giving {-1, 600}.
    const double boxRatio = static_cast<double>(maxHeight) / maxWidth;
    const double pictureRatio = static_cast<double>(height) / width;
    if (boxRatio >= pictureRatio) return {maxWidth, -1};
    return {-1, maxHeight};
}

bool KeepsItsSize(int32_t width, int32_t height, int32_t maxWidth, int32_t maxHeight,
                  bool enlarge) {
    return !enlarge && width <= maxWidth && height <= maxHeight;
}

TFitRowStream::TFitRowStream(int32_t maxWidth, int32_t maxHeight, bool enlarge)
    : maxWidth_(maxWidth), maxHeight_(maxHeight), enlarge_(enlarge) {}

TFitRowStream::~TFitRowStream() = default;

bool TFitRowStream::Begin(int32_t width, int32_t height) {
    if (resampler_ || width <= 0 || height <= 0) return false;
    if (KeepsItsSize(width, height, maxWidth_, maxHeight_, enlarge_)) return false;
    const TFitRequest request = FitRequestFor(width, height, maxWidth_, maxHeight_);
    const std::optional<TResampleSize> size =
        ResampleTargetSize(width, height, request.newWidth, request.newHeight);
    if (!size || !fitted_.Allocate(size->width, size->height, ie24RGB)) return false;
    TSeparableJob job;
    job.sourceWidth = width;
    job.sourceHeight = height;
    job.targetWidth = size->width;
    job.targetHeight = size->height;
    job.channels = 3;
    const size_t bytes = static_cast<size_t>(size->width) * 3;
    job.writeRow = [this, bytes](int r, const uint8_t* row) {
        std::memcpy(fitted_.ScanRow(r), row, bytes);
    };
    resampler_ = std::make_unique<TSeparableStream>(job, KernelForFilter(rfLanczos3));
    sourceWidth_ = width;
    sourceHeight_ = height;
    return true;
}

void TFitRowStream::Row(int32_t y, const uint8_t* pixels) {
    // Only the next expected row is taken; repeated or out-of-order rows are dropped.
    if (!resampler_ || y != resampler_->RowsPushed()) return;
    SplitPixels3(pixels, sourceWidth_, resampler_->Planes());
    resampler_->Push();
}

TIEBitmap& TFitRowStream::Finish() {
    if (resampler_) {
        uint8_t* const* planes = resampler_->Planes();
        for (int c = 0; c < 3; ++c) std::memset(planes[c], 0, static_cast<size_t>(sourceWidth_));
        while (resampler_->RowsPushed() < sourceHeight_) resampler_->Push();
    }
    fitted_.ReleaseRows();
    return fitted_;
}

}  // namespace velkaro
