/*
 * Turns R,G,B or R,G,B,A sample rows into B,G,R bytes and alpha values. Split walks one row,
 * reversing the colour order and reducing each sample to 8 bits through the function it is given;
 * the two public splitters differ only in that function. TRgbRowTarget chooses in Begin between
 * the caller's row stream and the bitmap plus a mask, checks and routes each row in Put, and in
 * Finish drops a mask that stayed all 255 and releases the bitmap's rows. Begin comes before any
 * row, Finish after the last.
 */
#include "formats/toolkit/rgbrows.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// `to8` takes the address of one sample of `SampleBytes` bytes.
template <int SampleBytes, typename To8>
void Split(const uint8_t* samples, int channels, int32_t width, uint8_t* bgr, uint8_t* alpha,
           To8 to8) {
    // The source moves by whole pixels, so a fourth channel is stepped over even when no alpha is
    // wanted.
    for (int32_t x = 0; x < width; ++x, samples += channels * SampleBytes, bgr += 3) {
        bgr[0] = to8(samples + 2 * SampleBytes);
        bgr[1] = to8(samples + SampleBytes);
        bgr[2] = to8(samples);
        if (alpha != nullptr) alpha[x] = channels == 4 ? to8(samples + 3 * SampleBytes) : 255;
    }
}

}  // namespace

void SplitRgbRow(const uint8_t* samples, int channels, int32_t width, uint8_t* bgr,
                 uint8_t* alpha) {
    Split<1>(samples, channels, width, bgr, alpha, [](const uint8_t* sample) { return *sample; });
}

void SplitDeepRgbRow(const uint8_t* samples, int channels, int bitDepth, int32_t width,
                     uint8_t* bgr, uint8_t* alpha) {
    // 12-bit samples shift by 4, so 4095 becomes 255; 16-bit ones shift by 8; depths outside 8..16
    // are clamped first.
    const int shift = std::clamp(bitDepth, 8, 16) - 8;
    Split<2>(samples, channels, width, bgr, alpha, [shift](const uint8_t* sample) {
        uint16_t value = 0;
        std::memcpy(&value, sample, sizeof value);  // buffers need not be aligned
        return static_cast<uint8_t>(value >> shift);
    });
}

TRgbRowTarget::TRgbRowTarget(TIEBitmap& bitmap, TIEReadOptions& options, TProgressRec& progress)
    : bitmap_(bitmap), options_(options), progress_(progress) {}

bool TRgbRowTarget::Begin(int32_t width, int32_t height, bool alpha, bool mayStream,
                          uint8_t uncoveredAlpha) {
    width_ = width;
    height_ = height;
    // The sizes are stored before this test, so after a failed Begin the bounds check in Put
    // refuses every row.
    if (width <= 0 || height <= 0) return false;
    // Percent per row: 200 rows give 0.5.
    progress_.per1 = 100.0 / height;
    const bool keepAlpha = alpha && !options_.ignoreAlpha;
    // The row stream takes only B,G,R, so streaming is chosen only when there is no alpha to keep
    // and the stream accepts the size.
    if (mayStream && !keepAlpha && options_.rowStream != nullptr &&
        options_.rowStream->Begin(width, height)) {
        streaming_ = true;
        // One row buffer, reused for every streamed row.
        streamRow_.resize(static_cast<size_t>(width) * 3);
        return true;
    }
    if (!bitmap_.Allocate(width, height, ie24RGB)) return false;
    if (!keepAlpha) return true;
    options_.alphaMask = std::make_unique<TIEMask>();
    if (!options_.alphaMask->Allocate(width, height)) {
        options_.alphaMask.reset();
        return false;
    }
    // Pixels no row reaches keep this value, so 0 leaves them transparent.
    if (uncoveredAlpha != 255) options_.alphaMask->Fill(uncoveredAlpha);
    mask_ = options_.alphaMask.get();
    return true;
}

template <typename SplitRow>
void TRgbRowTarget::Put(int32_t y, int32_t x, int32_t count, SplitRow&& split) {
    // Comparing with width_ - count avoids the overflow x + count could reach with a huge count.
    if (y < 0 || y >= height_ || x < 0 || count <= 0 || x > width_ - count) return;
    if (streaming_) {
        // Only whole rows can be streamed; a partial row is dropped.
        if (x != 0 || count != width_) return;
        split(streamRow_.data(), nullptr);
        options_.rowStream->Row(y, streamRow_.data());
        return;
    }
    // A null alpha pointer tells the splitters to skip alpha when there is no mask.
    split(bitmap_.ScanRow(y) + static_cast<size_t>(x) * 3,
          mask_ != nullptr ? mask_->ScanRow(y) + x : nullptr);
}

void TRgbRowTarget::PutRow(int32_t y, int32_t x, int32_t count, const uint8_t* samples,
                           int channels) {
    Put(y, x, count,
        [&](uint8_t* bgr, uint8_t* alpha) { SplitRgbRow(samples, channels, count, bgr, alpha); });
}

void TRgbRowTarget::PutDeepRow(int32_t y, int32_t x, int32_t count, const uint8_t* samples,
                               int channels, int bitDepth) {
    Put(y, x, count, [&](uint8_t* bgr, uint8_t* alpha) {
        SplitDeepRgbRow(samples, channels, bitDepth, count, bgr, alpha);
    });
}

void TRgbRowTarget::PutBgrRow(int32_t y, int32_t x, int32_t count, const uint8_t* bgr) {
    Put(y, x, count, [&](uint8_t* out, uint8_t* alpha) {
        std::memcpy(out, bgr, static_cast<size_t>(count) * 3);
        if (alpha != nullptr) std::memset(alpha, 255, static_cast<size_t>(count));
    });
}

bool TRgbRowTarget::Progress(int64_t rows) {
    progress_.Report(rows);
    return progress_.IsAborting();
}

void TRgbRowTarget::Finish() {
    if (mask_ != nullptr) {
        mask_->RecomputeFull();
        // An all-opaque mask is dropped, so the caller sees no alpha for an opaque picture.
        if (mask_->Full()) options_.alphaMask.reset();
        mask_ = nullptr;
    }
    if (!streaming_) bitmap_.ReleaseRows();
}

}  // namespace velkaro
