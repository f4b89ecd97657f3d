// CMYK -> R,G,B row conversion, time per pixel: one row of 4000 pixels through
// ConvertColorRow (the table sampled from the colour engine, fastest kernel), through the
// table's portable kernel, and through the engine's transform directly (16-bit output, high
// byte kept), on a photo-like row and on noise.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "image/cmykprofile.h"
#include "image/cmyktable.h"
#include "image/colorrow.h"

namespace velkaro {
namespace {

// One row holds 4000 pixels, so the CMYK input is 16000 bytes (4 per pixel) and every R,G,B output
// is 12000 bytes (3 per pixel).
constexpr int32_t kPixels = 4000;

// The benchmarks receive these values as their argument and cast state.range(0) back to Filling.
enum Filling { kPhotoLike = 0, kNoise = 1 };

// A 32-bit xorshift (shifts 13, 17, 5) from a fixed seed advances once per byte, so every run, and
// both fillings, draw the same sequence.
std::vector<uint8_t> MakeCmykRow(Filling filling) {
    std::vector<uint8_t> row(kPixels * 4);
    uint32_t seed = 2463534242u;
    for (int32_t i = 0; i < kPixels; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            // Smooth shading per channel with fine noise, or every byte at random.
            const double shade = 0.5 + 0.5 * std::sin(0.003 * i * (channel + 1) + channel);
            // For the photo-like row, noise is seed & 7 minus 4, which lies in [-4, 3]; a shade of
            // 1.0 with noise 3 gives 258, which the next line clamps to 255.
            const int value = filling == kNoise
                                  ? static_cast<int>(seed & 255)
                                  : static_cast<int>(255 * shade) + static_cast<int>(seed & 7) - 4;
            row[4 * i + channel] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    return row;
}

// kIsIterationInvariantRate multiplies 4000 by the iteration count and divides by the elapsed
// time, giving pixels per second; kInvert turns that into time per pixel.
void CountPixels(benchmark::State& state) {
    // Seconds per pixel: read "12n" as 12 ns.
    state.counters["per_pixel"] = benchmark::Counter(
        kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CmykRowThroughTable(benchmark::State& state) {
    // exchange(true) switches ConvertColorRow to profile conversion and keeps the earlier setting,
    // which is restored at the end on both the skip path and the run path, so later benchmarks see
    // it unchanged.
    const bool saved = CmykProfileConversion.exchange(true);
    if (!CmykProfileAvailable()) {
        state.SkipWithError("CMYK profile not available");
    } else {
        const std::vector<uint8_t> cmyk = MakeCmykRow(static_cast<Filling>(state.range(0)));
        std::vector<uint8_t> rgb(kPixels * 3);
        for (auto _ : state) {
            ConvertColorRow(cmyk.data(), crCMYK, rgb.data(), crRGB, kPixels);
            // DoNotOptimize together with ClobberMemory keeps the compiler from dropping the row
            // writes as unused.
            benchmark::DoNotOptimize(rgb.data());
            benchmark::ClobberMemory();
        }
        CountPixels(state);
    }
    CmykProfileConversion = saved;
}

void BM_CmykRowThroughPortableKernel(benchmark::State& state) {
    // Shared() returns null when no table can be built; the benchmark is then skipped.
    const CmykToRgbTable* table = CmykToRgbTable::Shared();
    if (!table) {
        state.SkipWithError("CMYK profile not available");
        return;
    }
    const std::vector<uint8_t> cmyk = MakeCmykRow(static_cast<Filling>(state.range(0)));
    std::vector<uint8_t> rgb(kPixels * 3);
    for (auto _ : state) {
        // Kernel::Portable forces the portable kernel, which can be set against the kernel
        // ConvertColorRow selects.
        table->Convert(cmyk.data(), rgb.data(), crRGB, kPixels, CmykToRgbTable::Kernel::Portable);
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

void BM_CmykRowThroughEngine(benchmark::State& state) {
    // The engine writes 16 bits per channel, so narrowing to 8 bits happens inside the timed loop
    // and is counted in the engine's cost.
    const UniqueTransform engine =
        CreateCmykTransform(CmykDirection::ToSrgb, TYPE_CMYK_8_REV, TYPE_RGB_16);
    if (!engine) {
        state.SkipWithError("CMYK profile not available");
        return;
    }
    const std::vector<uint8_t> cmyk = MakeCmykRow(static_cast<Filling>(state.range(0)));
    std::vector<uint16_t> wide(kPixels * 3);
    std::vector<uint8_t> rgb(kPixels * 3);
    for (auto _ : state) {
        cmsDoTransform(engine.get(), cmyk.data(), wide.data(), kPixels);
        // Only the high byte is kept: 0xABCD becomes 0xAB.
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(wide[i] >> 8);
        benchmark::DoNotOptimize(rgb.data());
        benchmark::ClobberMemory();
    }
    CountPixels(state);
}

// Argument 0: a photo-like row; 1: noise.
BENCHMARK(BM_CmykRowThroughTable)->Arg(kPhotoLike)->Arg(kNoise)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CmykRowThroughPortableKernel)
    ->Arg(kPhotoLike)
    ->Arg(kNoise)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CmykRowThroughEngine)->Arg(kPhotoLike)->Arg(kNoise)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkaro
