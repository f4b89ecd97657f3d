// The whole conversion inside one process, without start-up: the picture named by
// VELKARO_BENCH_PHOTO (bench/make_test_photo.sh makes a 6000 × 4000 one) fitted into a
// 1000 × 1000 box, sharpened with 4 and brought near 100 KB; and the load alone, which is
// the part of it no resampling setting can change.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "image/vazadirer.h"
#include "library/uDLL.h"

namespace velkaro {
namespace {

const char* PhotoOrSkip(benchmark::State& state) {
    const char* path = std::getenv("VELKARO_BENCH_PHOTO");
    if (path == nullptr || *path == '\0') {
        state.SkipWithError("set VELKARO_BENCH_PHOTO (bench/make_test_photo.sh makes one)");
        return nullptr;
    }
    return path;
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ResizeBox1000Sharpen4Target100KB(benchmark::State& state) {
    const char* photo = PhotoOrSkip(state);
    if (photo == nullptr) return;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("velkaro-pipeline-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    ResizeRequest request{photo, folder.string(), 1000, 1000, 4, 100};
    ResizeResult result;
    for (auto _ : state) {
        result = Resize(request);
        if (result.code != 0) {
            state.SkipWithError(
                ("conversion failed with code " + std::to_string(result.code)).c_str());
            break;
        }
    }
    std::filesystem::remove_all(folder);
    state.counters["output_bytes"] = static_cast<double>(result.outputBytes);
    state.counters["encodings"] = static_cast<double>(result.qualitiesTried.size());
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_ResizeBox1000Sharpen4Target100KB)->Unit(benchmark::kMillisecond);

// As the conversion loads: the document's default buffer, the file's own pixel format.
void BM_LoadPhoto(benchmark::State& state) {
    const char* photo = PhotoOrSkip(state);
    if (photo == nullptr) return;
    for (auto _ : state) {
        TRadidArView document;
        document.IO().LoadFromFile(photo);
        if (document.IO().Aborting || document.IEBitmap()->IsEmpty()) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(document.IEBitmap()->ScanRow(0));
    }
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_LoadPhoto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkaro
