// JPEG codec throughput: decoding a 24-megapixel photo into the image buffer and encoding a
// 1000 x 750 picture (the resize pipeline's typical output) at quality 75 into memory.
//
// With VELKARO_JPEG_BENCH_DATA set to a folder, the inputs are also written there
// (photo.jpg and small.ppm) so that other tools can be timed on the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/streams.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Smooth shading with fine noise: compresses like a photo rather than like a flat test card.
std::unique_ptr<TIEBitmap> MakePhotoLike(int width, int height) {
    // Noise is seed & 15 minus 8, which lies in [-8, 7]. Shade lies in [0, 1] and is scaled per
    // channel by 0.6, 0.8 and 1.0, so shade 0.5 in channel 2 gives 127 plus the noise, clamped to
    // 0–255.
    auto bitmap = std::make_unique<TIEBitmap>(width, height, ie24RGB);
    uint32_t seed = 2463534242u;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanRow(y);
        for (int x = 0; x < width; ++x) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            const int noise = static_cast<int>(seed & 15) - 8;
            const double u = static_cast<double>(x) / width;
            const double v = static_cast<double>(y) / height;
            const double shade = 0.5 + 0.5 * std::sin(9 * u + 4 * v) * std::cos(5 * v - 3 * u);
            for (int c = 0; c < 3; ++c) {
                const int value = static_cast<int>(255 * shade * (0.6 + 0.2 * c)) + noise;
                row[3 * x + c] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
            }
        }
    }
    bitmap->ReleaseRows();
    return bitmap;
}

// The progress record points at a local abort flag for WriteJpeg to use, and the stream's bytes
// are copied into the returned vector.
std::vector<uint8_t> Encode(TIEBitmap& bitmap, int quality) {
    TIOParamsVals params;
    params.JpegQuality = quality;
    TMemoryStream stream;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    WriteJpeg(stream, bitmap, params, progress);
    return {stream.Memory(), stream.Memory() + stream.Size()};
}

// If the file cannot be opened, the function returns without writing; otherwise the header is
// written first, and an empty header writes only the data.
void WriteFile(const std::string& path, const void* data, size_t size, const std::string& head) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(head.data(), 1, head.size(), file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// R,G,B rows of the buffer, top first, as a binary PPM.
void WritePpm(const std::string& path, TIEBitmap& bitmap) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(bitmap.Width()) * bitmap.Height() * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanRow(y);
        for (int x = 0; x < bitmap.Width(); ++x) {
            // The buffer stores each pixel's bytes in the reverse of PPM order, so byte 2 is
            // written first.
            rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        }
    }
    // For the small picture the header is "P6\n1000 750\n255\n", followed by 1000 × 750 × 3 =
    // 2,250,000 bytes.
    WriteFile(path, rgb.data(), rgb.size(),
              "P6\n" + std::to_string(bitmap.Width()) + " " + std::to_string(bitmap.Height()) +
                  "\n255\n");
}

struct TBenchData {
    std::vector<uint8_t> photoJpeg;    // 6000 x 4000, quality 90
    std::unique_ptr<TIEBitmap> small;  // 1000 x 750
};

// The function-local static is built once, on the first call from whichever benchmark runs first.
// Every benchmark calls Data() before its timed loop, so the 24-megapixel encode is never timed.
// The 6000 × 4000 bitmap is a temporary and is freed once its encoding is stored.
const TBenchData& Data() {
    static const TBenchData data = [] {
        TBenchData d;
        d.photoJpeg = Encode(*MakePhotoLike(6000, 4000), 90);
        d.small = MakePhotoLike(1000, 750);
        if (const char* folder = std::getenv("VELKARO_JPEG_BENCH_DATA")) {
            WriteFile(std::string(folder) + "/photo.jpg", d.photoJpeg.data(), d.photoJpeg.size(),
                      "");
            WritePpm(std::string(folder) + "/small.ppm", *d.small);
        }
        return d;
    }();
    return data;
}

void BM_JpegDecode24MP(benchmark::State& state) {
    const TBenchData& data = Data();
    TMemoryStream stream;
    // The stream is filled once and rewound before each decode, so only decoding is timed.
    stream.Write(data.photoJpeg.data(), static_cast<int64_t>(data.photoJpeg.size()));
    for (auto _ : state) {
        // A new bitmap and new parameters are made on each pass, so allocating the 24-megapixel
        // buffer counts toward the decode time.
        TIEBitmap bitmap;
        TIOParamsVals params;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        stream.SetPosition(0);
        const int32_t rows = ReadJpeg(stream, bitmap, params, progress);
        // ReadJpeg returns the number of rows it read; a full decode of the 6000 × 4000 photo
        // returns 4000.
        if (rows != 4000 || aborting) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap.ScanRow(3999));
    }
}
// Five repetitions of three iterations each; only the aggregates (mean, median, deviation) are
// reported.
BENCHMARK(BM_JpegDecode24MP)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_JpegEncode1000x750Q75(benchmark::State& state) {
    const TBenchData& data = Data();
    TIOParamsVals params;
    params.JpegQuality = 75;
    TMemoryStream stream;
    for (auto _ : state) {
        // Clearing the stream keeps each encode from appending to the previous one's bytes.
        stream.Clear();
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        WriteJpeg(stream, *data.small, params, progress);
        if (aborting) state.SkipWithError("encode failed");
        benchmark::DoNotOptimize(stream.Size());
    }
}
BENCHMARK(BM_JpegEncode1000x750Q75)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The qualities a size search tries on a typical copy (50, 75, 88, 82, 85), each written from
// the rows: the search's share of a conversion.
void BM_JpegSearchFiveQualitiesFromRows(benchmark::State& state) {
    const TBenchData& data = Data();
    TIOParamsVals params;
    TMemoryStream stream;
    for (auto _ : state) {
        // The qualities run in this order on every pass, and the same parameter record is reused
        // with only the quality changed.
        for (const int32_t quality : {50, 75, 88, 82, 85}) {
            stream.Clear();
            params.JpegQuality = quality;
            bool aborting = false;
            TProgressRec progress;
            progress.Aborting = &aborting;
            WriteJpeg(stream, *data.small, params, progress);
            benchmark::DoNotOptimize(stream.Size());
        }
    }
}
BENCHMARK(BM_JpegSearchFiveQualitiesFromRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace velkaro
