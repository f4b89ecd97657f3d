// Several threads converting different pictures at once must produce exactly what one
// thread produces alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "library/batchplan.h"
#include "library/uDLL.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, which the comparison below then flags as a
// missing output.
std::vector<char> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct TempFolder {
    fs::path path;
    explicit TempFolder(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    // The folder and everything in it are deleted when the object goes out of scope.
    ~TempFolder() { fs::remove_all(path); }
};

void ConvertAll(const std::vector<fs::path>& sources, const fs::path& folder, int threads) {
    // Each worker claims the next unclaimed index from this shared counter and stops once the
    // index passes the end. Each source is therefore converted exactly once, whatever the thread
    // count.
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < sources.size(); i = next++) {
            velkaro::ResizeRequest request;
            request.sourcePath = sources[i].string();
            request.saveFolder = folder.string();
            // All conversions use the same 300×300 box and 20 KB target, so the single-thread and
            // eight-thread runs receive identical requests.
            request.maxWidth = 300;
            request.maxHeight = 300;
            request.desiredKB = 20;
            EXPECT_EQ(velkaro::Resize(request).code, 0) << sources[i];
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (auto& thread : pool) thread.join();
}

}  // namespace

TEST(Concurrency, EightThreadsMatchOneThreadByteForByte) {
    // Every sample picture and a file of each format read through its own library (where the
    // build has those), copied under several names so eight threads overlap in time.
    TempFolder input("velkaro-conc-in"), single("velkaro-conc-1"), parallel("velkaro-conc-8");
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(VELKARO_SAMPLES_DIR)) {
        if (entry.path().extension() != ".md") pictures.push_back(entry.path());
    }
    for (const char* fixture :
         {"heif/hevc_rgb.heic", "heif/av1_grid.avif", "webp/alpha_lossy.webp", "jxl/lossy.jxl"}) {
        if (velkaro::HasPictureExtension(fixture))
            pictures.push_back(fs::path(VELKARO_TEST_DATA) / fixture);
    }
    std::vector<fs::path> sources;
    for (const fs::path& picture : pictures) {
        // Each picture is copied four times; the numeric prefix keeps the names, and so the output
        // names, distinct.
        for (int copy = 0; copy < 4; ++copy) {
            const fs::path target =
                input.path / (std::to_string(copy) + "-" + picture.filename().string());
            fs::copy_file(picture, target);
            sources.push_back(target);
        }
    }
    ASSERT_GE(sources.size(), 16u);

    ConvertAll(sources, single.path, 1);
    ConvertAll(sources, parallel.path, 8);

    size_t compared = 0;
    // The single-thread outputs drive the loop. Each one is matched by name in the parallel
    // folder, where a missing file reads as empty and fails the equality check.
    for (const auto& entry : fs::directory_iterator(single.path)) {
        const auto one = ReadAll(entry.path());
        const auto eight = ReadAll(parallel.path / entry.path().filename());
        EXPECT_FALSE(one.empty());
        EXPECT_EQ(one, eight) << entry.path().filename();
        ++compared;
    }
    // One output per source shows that none was skipped, and this holds only if no two sources
    // share an output name.
    EXPECT_EQ(compared, sources.size());
    // Nothing but the outputs may be left in the folders (no temporary files).
    EXPECT_EQ(static_cast<size_t>(
                  std::distance(fs::directory_iterator(parallel.path), fs::directory_iterator())),
              sources.size());
}
