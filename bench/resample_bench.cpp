// Resampling and sharpening speed on the pipeline's road: a 6000 × 4000 photo fitted into a
// 1000 × 1000 box with Lanczos3, then sharpened with intensity 4.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "document/radidario.h"
#include "document/radidarproc.h"
#include "document/radidarview.h"
#include "image/vazadirer.h"
#include "processing/resample.h"
#include "processing/resample_filtered.h"
#include "processing/sharpen.h"

namespace velkaro {
namespace {

// Smooth gradients with fine noise, so that neither flat areas nor pure noise dominate.
void FillPhotoLike(TIEBitmap& bitmap) {
    // The mt19937 with seed 1 makes the picture the same on every run; noise lies in 0–15. With x
    // = 230 and noise 0, for instance, the first byte is 230 / 23 = 10.
    std::mt19937 random(1);
    const int width = bitmap.Width();
    // Each row is built in a scratch vector of 3 × width bytes and then copied into the buffer
    // whole.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned noise = random() & 15;
            row[3 * x] = static_cast<uint8_t>((x / 23 + noise) & 255);
            row[3 * x + 1] = static_cast<uint8_t>((y / 17 + x / 41 + noise) & 255);
            row[3 * x + 2] = static_cast<uint8_t>(((x ^ y) / 9 + noise) & 255);
        }
        std::memcpy(bitmap.ScanRow(y), row.data(), row.size());
    }
}

// ru_maxrss is process-wide, so the peak includes every benchmark run earlier in the same process;
// dividing by 1024 turns the kilobytes that Linux reports into MiB.
double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// A single 6000 × 4000 × 3 = 72,000,000-byte photo is built on first use and shared by all the
// benchmarks below.
TIEBitmap& Photo() {
    static std::unique_ptr<TIEBitmap> photo = [] {
        auto bitmap = std::make_unique<TIEBitmap>(6000, 4000, ie24RGB);
        FillPhotoLike(*bitmap);
        return bitmap;
    }();
    return *photo;
}

void BM_Lanczos3_6000x4000_to_1000x666(benchmark::State& state) {
    // Argument 1 selects the vector loops and 0 the plain ones; the setting goes back to vector
    // loops after the timed loop, so later benchmarks run with it on.
    UseVectorResampling(state.range(0) != 0);
    TIEBitmap& photo = Photo();
    // 666 is 4000 × 1000 / 6000 = 666.67, cut down to an integer.
    TIEBitmap target(1000, 666, ie24RGB);
    for (auto _ : state) {
        ResampleBitmap(photo, target, rfLanczos3, nullptr, {});
        benchmark::DoNotOptimize(target.ScanRow(0));
    }
    UseVectorResampling(true);
    state.SetLabel(state.range(0) ? "vector loops" : "plain loops");
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_Lanczos3_6000x4000_to_1000x666)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The processor's operation as the pipeline calls it (without the undo snapshot).
void BM_ProcResample_6000x4000_to_1000(benchmark::State& state) {
    TIEBitmap& photo = Photo();
    for (auto _ : state) {
        // Copying the 72 MB photo and attaching the processor happen with the clock paused, so
        // only Resample is measured.
        state.PauseTiming();
        TIEBitmap image;
        image.Assign(photo);
        TRadidArProc proc;
        proc.SetAttachedIEBitmap(&image);
        state.ResumeTiming();
        proc.Resample(1000, -1, rfLanczos3);
        benchmark::DoNotOptimize(image.ScanRow(0));
    }
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_ProcResample_6000x4000_to_1000)->Unit(benchmark::kMillisecond);

void BM_Sharpen_1000x666_intensity4(benchmark::State& state) {
    TIEBitmap source(1000, 666, ie24RGB);
    ResampleBitmap(Photo(), source, rfLanczos3, nullptr, {});
    TIEBitmap image(1000, 666, ie24RGB);
    for (auto _ : state) {
        state.PauseTiming();
        // Every row (1000 × 3 = 3000 bytes) is restored from the resampled source without timing,
        // so each pass sharpens the same pixels.
        for (int y = 0; y < 666; ++y) std::memcpy(image.ScanRow(y), source.ScanRow(y), 3000);
        state.ResumeTiming();
        SharpenBitmap(image, 0, 0, 1000, 666, 4, 4, {});
        benchmark::DoNotOptimize(image.ScanRow(0));
    }
}
BENCHMARK(BM_Sharpen_1000x666_intensity4)->Unit(benchmark::kMillisecond);

// The picture named by VELKARO_BENCH_PHOTO, loaded by our loader (untimed), fitted into a
// 1000 × 1000 box as the pipeline fits it. bench/compare.sh times this against another
// resampler on the same pixels.
void BM_PhotoLanczos3(benchmark::State& state) {
    const char* path = std::getenv("VELKARO_BENCH_PHOTO");
    if (path == nullptr || *path == '\0') {
        state.SkipWithError("set VELKARO_BENCH_PHOTO to a picture file");
        return;
    }
    TRadidArView document(false);
    document.IO().LoadFromFile(path);
    TIEBitmap& photo = *document.IEBitmap();
    // SetPixelFormat converts the loaded picture to 24-bit colour and returns false if it cannot.
    if (document.IO().Aborting || photo.IsEmpty() || !photo.SetPixelFormat(ie24RGB)) {
        state.SkipWithError("the picture did not load as 24-bit colour");
        return;
    }
    // The longer side becomes 1000 and the other is scaled down and cut to an integer: 6000 × 4000
    // gives 1000 × 666, and 3000 × 4500 gives 666 × 1000.
    const bool wide = photo.Width() >= photo.Height();
    const int width = wide ? 1000 : photo.Width() * 1000 / photo.Height();
    const int height = wide ? photo.Height() * 1000 / photo.Width() : 1000;
    TIEBitmap target(width, height, ie24RGB);
    for (auto _ : state) {
        ResampleBitmap(photo, target, rfLanczos3, nullptr, {});
        benchmark::DoNotOptimize(target.ScanRow(0));
    }
    state.SetLabel(std::to_string(photo.Width()) + "x" + std::to_string(photo.Height()) + " to " +
                   std::to_string(width) + "x" + std::to_string(height));
}
BENCHMARK(BM_PhotoLanczos3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkaro
