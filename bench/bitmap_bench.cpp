// Row access throughput of the image buffer in each storage location on a 24-megapixel
// colour picture: every row is fetched through ScanRow, read in full and written to.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "image/vazadirer.h"

namespace velkaro {
namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void ScanRowThroughput(benchmark::State& state) {
    const auto location = static_cast<TIELocation>(state.range(0));
    TIEBitmap bitmap;
    bitmap.SetStorageThreshold(location == ieTempFile ? 0 : std::numeric_limits<int64_t>::max());
    bitmap.SetLocation(location);
    if (!bitmap.Allocate(kWidth, kHeight, ie24RGB) || bitmap.Location() != location) {
        state.SkipWithError("allocation failed");
        return;
    }
    // Fresh memory rows are untouched zero pages; write them all so every location reads
    // real pages.
    for (int r = 0; r < kHeight; ++r) std::memset(bitmap.ScanRow(r), r & 0xFF, bitmap.RowSize());
    bitmap.ReleaseRows();
    const int words = bitmap.RowSize() / 8;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (int r = 0; r < kHeight; ++r) {
            uint8_t* row = bitmap.ScanRow(r);
            for (int i = 0; i < words; ++i) {
                uint64_t word;
                std::memcpy(&word, row + i * 8, sizeof word);
                sum ^= word;
            }
            ++row[r % kWidth];
        }
        bitmap.ReleaseRows();
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{bitmap.RowSize()} * kHeight);
    state.SetLabel(location == ieMemoryBuffer ? "memory"
                   : location == ieTempFile   ? "file"
                                              : "platform bitmap");
}

BENCHMARK(ScanRowThroughput)
    ->Arg(ieMemoryBuffer)
    ->Arg(ieTempFile)
    ->Arg(ieTBitmap)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velkaro
