// Throughput of whole-picture pixel-format conversion on a 24-megapixel photo-sized buffer.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "image/colorrow.h"
#include "image/convert.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A buffer filled with a smooth, varied pattern (not constant, so no path can shortcut).
void FillPattern(TIEBitmap& bitmap) {
    const int bytes = kWidth * (bitmap.BitsPerPixel() / 8);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap.ScanRow(y);
        for (int i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 3 + (i >> 5));
    }
}

void RunConversion(benchmark::State& state, TIEPixelFormat from, TIEPixelFormat to) {
    TIEBitmap source(kWidth, kHeight, from);
    if (source.IsEmpty()) {
        state.SkipWithError("cannot allocate the source picture");
        return;
    }
    FillPattern(source);
    TIEBitmap target(kWidth, kHeight, to);
    for (auto _ : state) {
        ConvertPixels(target, source);
        benchmark::ClobberMemory();
    }
    // Megabytes of source pixels per second.
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight *
                            (BitsPerPixelOf(from) / 8));
}

void BM_Bgr24ToGrey8(benchmark::State& state) {
    RunConversion(state, ie24RGB, ie8g);
}

void BM_CmykToBgr24(benchmark::State& state) {
    const bool saved = CmykProfileConversion.exchange(state.range(0) != 0);
    if (state.range(0) != 0 && !CmykProfileAvailable()) {
        state.SkipWithError("CMYK profile not available");
    } else {
        RunConversion(state, ieCMYK, ie24RGB);
    }
    CmykProfileConversion = saved;
}

BENCHMARK(BM_Bgr24ToGrey8)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 1: colour-managed through the CMYK profile; 0: the fixed formula.
BENCHMARK(BM_CmykToBgr24)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velkaro
