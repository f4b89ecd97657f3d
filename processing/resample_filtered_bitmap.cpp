// Binds the separable resampler to image buffers in their three forms.
#include <cstring>

#include "processing/resample_engines.h"
#include "processing/resample_filtered.h"

namespace velkaro {

void ResampleFiltered(TIEBitmap& source, TIEBitmap& target, const TResampleKernel& kernel,
                      TProgressRec progress) {
    const TIEPixelFormat format = source.PixelFormat();
    // A kernel without a function cannot be sampled, so nothing is written and the target keeps
    // its bytes.
    if (kernel.function == nullptr) return;
    if (format != ie24RGB && format != ie8g && format != ie1g) return;
    // A 1-bit source is filtered as one channel of 0 or 255 levels, and each result is written to
    // all three bytes of a 24-bit grey target.
    const TIEPixelFormat targetFormat = format == ie1g ? ie24RGB : format;
    if (target.PixelFormat() != targetFormat || target.Width() <= 0 || target.Height() <= 0) {
        return;
    }

    // Both guards stay held for the whole of RunSeparableFilter, and the lambdas below capture
    // source, target and progress by reference, so they are only usable while this function runs.
    TAccessGuard reading(source, ieAccessRead);
    TAccessGuard writing(target, ieAccessWrite);
    TSeparableJob job;
    job.sourceWidth = source.Width();
    job.sourceHeight = source.Height();
    job.targetWidth = target.Width();
    job.targetHeight = target.Height();
    job.channels = format == ie24RGB ? 3 : 1;
    const int srcW = job.sourceWidth;
    const int dstW = job.targetWidth;

    if (format == ie24RGB) {
        job.readRow = [&source, srcW](int y, uint8_t* const* planes) {
            SplitPixels3(source.ScanRow(y), srcW, planes);
        };
    } else if (format == ie8g) {
        job.readRow = [&source, srcW](int y, uint8_t* const* planes) {
            std::memcpy(planes[0], source.ScanRow(y), static_cast<size_t>(srcW));
        };
    } else {
        job.readRow = [&source, srcW](int y, uint8_t* const* planes) {
            const uint8_t* row = source.ScanRow(y);
            uint8_t* plane = planes[0];
            for (int x = 0; x < srcW; ++x) {
                // Pixel x is bit 7 - x mod 8 of byte x / 8, most significant bit first; for
                // example x = 10 reads bit 5 of byte 1.
                plane[x] = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
            }
        };
    }

    if (format == ie1g) {
        job.writeRow = [&target, dstW](int r, const uint8_t* values) {
            uint8_t* row = target.ScanRow(r);
            for (int i = 0; i < dstW; ++i) {
                row[3 * i] = row[3 * i + 1] = row[3 * i + 2] = values[i];
            }
        };
    } else {
        const size_t bytes = static_cast<size_t>(dstW) * job.channels;
        job.writeRow = [&target, bytes](int r, const uint8_t* values) {
            std::memcpy(target.ScanRow(r), values, bytes);
        };
    }

    // Only the 24-bit form reports progress: first pass rows, then second pass rows.
    if (format == ie24RGB && progress.fOnProgress) {
        // The + 0.5 keeps the last step just under 100: with heights 10 and 20, step 29 gives 30 ×
        // 100 / 30.5 ≈ 98.4, reported as 98.
        const double factor = 100.0 / (job.sourceHeight + job.targetHeight + 0.5);
        job.rowDone = [&progress, factor](int step) {
            progress.ReportPercent(static_cast<int32_t>((step + 1) * factor));
        };
    }
    RunSeparableFilter(job, kernel);
}

}  // namespace velkaro
