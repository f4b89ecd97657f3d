// What hostile files cost a whole conversion: small files declaring huge pictures, and
// structures repeated far beyond real files (scans, frames, strips, compressed texts). Each
// should finish or be refused well within 2 s; the counter `code` is the result code.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/uDLL.h"
#include "tests/support/hostile_files.h"

namespace velkaro {
namespace {

namespace t = velkaro::testing;

// The file goes into a temporary folder named after the process id, so simultaneous runs do not
// share files; the folder is removed once the iterations end.
void Convert(benchmark::State& state, const std::string& name, const t::TBytes& bytes) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("velkaro-hostile-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "out");
    const std::filesystem::path source = folder / name;
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    int32_t code = -1;
    // Each iteration runs one whole conversion into the out folder; code stays -1 if no iteration
    // runs, and otherwise holds the last iteration's result.
    for (auto _ : state) code = Resize({source.string(), (folder / "out").string()}).code;
    state.counters["code"] = code;
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
    std::filesystem::remove_all(folder);
}

void BM_Png60000Squared(benchmark::State& state) {
    Convert(state, "huge.png", t::PngDeclaring(60000, 60000));
}
void BM_ProgressiveJpeg3000Scans8000Squared(benchmark::State& state) {
    Convert(state, "scans.jpg", t::JpegDeclaring(8000, 8000, 3000, true));
}
void BM_ProgressiveJpeg64Scans8000Squared(benchmark::State& state) {
    Convert(state, "scans.jpg", t::JpegDeclaring(8000, 8000, 64, true));
}
void BM_GifMillionFrames(benchmark::State& state) {
    Convert(state, "frames.gif", t::GifDeclaring(2, 2, 1'000'000));
}
void BM_TiffMillionStrips(benchmark::State& state) {
    Convert(state, "strips.tif", t::TiffDeclaring(1, 1'000'000, 1'000'000));
}
void BM_PngMillionChunks(benchmark::State& state) {
    t::TBytes chunks;
    // One small text chunk (key "k", a zero byte, value "v") is repeated a million times, and the
    // whole run is handed to PngDeclaring with a 64 × 64 size.
    const t::TBytes chunk = t::PngChunk("tEXt", {'k', 0, 'v'});
    for (int i = 0; i < 1'000'000; ++i) t::Append(chunks, chunk);
    Convert(state, "chunks.png", t::PngDeclaring(64, 64, chunks));
}
void BM_Png1000CompressedTexts(benchmark::State& state) {
    Convert(state, "texts.png", t::PngDeclaring(64, 64, t::PngCompressedTexts(1000, 7'900'000)));
}

// Iterations(3) runs each hostile file exactly three times instead of letting the framework pick a
// count, so a slow file cannot stretch the run.
BENCHMARK(BM_Png60000Squared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProgressiveJpeg3000Scans8000Squared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ProgressiveJpeg64Scans8000Squared)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GifMillionFrames)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TiffMillionStrips)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PngMillionChunks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Png1000CompressedTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velkaro
