// Long run of ResizeImage: THREADS threads make CALLS calls each over a mix of valid, broken
// and hostile files of every format, and the resident memory after 200 calls per thread is
// compared with the memory at the end. Run through scripts/soak.sh.
//
//   velkaro_soak THREADS CALLS WORK_FOLDER     exit 0 when memory stayed within 10 %
#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "include/velkaro.h"
#include "support/hostile_files.h"

namespace fs = std::filesystem;
using velkaro::testing::TBytes;

namespace {

// Sets when the early memory sample is taken, as a number of calls per thread. main requires more
// calls than this so that the sample falls inside the run.
constexpr int kEarlyCalls = 200;

TBytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const TBytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Resident memory of this process in MB.
double ResidentMB() {
    // If /proc/self/statm cannot be opened or does not parse, resident stays 0 and the function
    // returns 0.
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first two fields of statm are total program size and resident set size, both counted
        // in pages.
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    // Multiplies pages by the page size and divides by 1e6, so the result is in decimal MB. For
    // example, 25000 pages of 4096 bytes gives 102.4 MB.
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

// The samples and test fixtures as they are, each also cut in half and with its middle
// overwritten, plus files that declare more than they hold.
std::vector<std::string> MakeMix(const fs::path& folder) {
    namespace t = velkaro::testing;
    std::vector<fs::path> valid;
    // Takes every regular file under both roots except scripts, notes and raw .rgb/.rgba files.
    for (const char* root : {VELKARO_SAMPLES_DIR, VELKARO_TEST_DATA}) {
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && extension != ".py" && extension != ".md" &&
                extension != ".rgb" && extension != ".rgba")
                valid.push_back(entry.path());
        }
    }
    // recursive_directory_iterator gives no fixed order. Sorting keeps the numbered prefixes and
    // the order of the mix the same on every run.
    std::sort(valid.begin(), valid.end());
    std::vector<std::string> mix;
    int n = 0;
    for (const fs::path& path : valid) {
        // The running number keeps the generated names apart when fixtures in different folders
        // share a file name.
        const std::string stem = std::to_string(n++) + "-";
        const std::string name = path.filename().string();
        const TBytes bytes = ReadAll(path);
        mix.push_back(path.string());
        // The cut copy holds the first size/2 bytes, rounded down, so a one-byte file gives an
        // empty copy.
        WriteAll(folder / (stem + "cut-" + name),
                 TBytes(bytes.begin(), bytes.begin() + bytes.size() / 2));
        mix.push_back((folder / (stem + "cut-" + name)).string());
        TBytes scrambled = bytes;
        // Changes up to 64 bytes starting at one third of the file to byte*31+7, wrapped to 8
        // bits. For a 90-byte file this covers bytes 30 to 89: the size stops it at 60 bytes.
        for (size_t i = scrambled.size() / 3; i < scrambled.size() / 3 + 64 && i < scrambled.size();
             ++i)
            scrambled[i] = static_cast<uint8_t>(scrambled[i] * 31 + 7);
        WriteAll(folder / (stem + "scrambled-" + name), scrambled);
        mix.push_back((folder / (stem + "scrambled-" + name)).string());
    }
    const std::vector<std::pair<std::string, TBytes>> hostile = {
        {"huge.png", t::PngDeclaring(60000, 60000)},
        {"huge.bmp", t::BmpDeclaring(60000, 60000)},
        {"huge.jpg", t::JpegDeclaring(60000, 60000)},
        {"huge.gif", t::GifDeclaring(60000, 60000)},
        {"huge.tif", t::TiffDeclaring(60000, 60000)},
        {"huge.pcx", t::PcxDeclaring(60000, 60000)},
        {"huge.tga", t::TgaDeclaring(60000, 60000)},
        {"huge.ico", t::IconHolding(t::PngDeclaring(60000, 60000))},
        {"huge.pgm", t::PgmDeclaring(60000, 60000)},
        {"huge.wbmp", t::WbmpDeclaring(60000, 60000)},
        {"sparse.png", t::PngDeclaring(12000, 12000)},
        {"scans.jpg", t::JpegDeclaring(512, 512, 1000, true)},
        {"frames.gif", t::GifDeclaring(2, 2, 2000)},
        {"strips.tif", t::TiffDeclaring(1, 5000, 5000)},
        {"texts.png", t::PngDeclaring(64, 64, t::PngCompressedTexts(40, 100'000))},
        {"garbage.jpg", TBytes(300, 0xFF)},
        {"empty.png", {}},
    };
    // The hostile files follow the three entries (original, cut, scrambled) written for each
    // fixture.
    for (const auto& [name, bytes] : hostile) {
        WriteAll(folder / name, bytes);
        mix.push_back((folder / name).string());
    }
    return mix;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: velkaro_soak THREADS CALLS WORK_FOLDER\n", stderr);
        return 2;
    }
    const int threads = std::atoi(argv[1]);
    const int calls = std::atoi(argv[2]);
    const fs::path work = argv[3];
    if (threads < 1 || calls <= kEarlyCalls) {
        std::fputs("velkaro_soak: needs at least 1 thread and more than 200 calls\n", stderr);
        return 2;
    }
    fs::create_directories(work / "in");
    const std::vector<std::string> mix = MakeMix(work / "in");

    double early = 0, late = 0;
    // The barrier expects every worker, so each worker must arrive the same number of times. That
    // is three times: twice around the early sample and once at the end.
    std::barrier sync(threads);
    std::mutex countsMutex;
    std::map<int, long> codes;
    const auto worker = [&](int index) {
        const fs::path out = work / ("out" + std::to_string(index));
        fs::create_directories(out);
        std::map<int, long> mine;
        for (int call = 0; call < calls; ++call) {
            // Call c of thread i takes entry (c*threads+i) modulo the mix size, so in each round
            // the threads take neighbouring entries. With 4 threads, call 0 uses entries 0 to 3
            // and call 1 uses entries 4 to 7.
            const std::string& source =
                mix[(static_cast<size_t>(call) * threads + index) % mix.size()];
            // Result codes are counted in a map owned by the thread. They are merged into codes
            // under the mutex only once, at the end.
            ++mine[ResizeImage(source.c_str(), out.c_str(), 400, 300, 4, 20)];
            if (call + 1 == kEarlyCalls) {
                // The first wait makes every thread finish its early calls before thread 0
                // samples. The second wait keeps the other threads from calling again until the
                // sample is taken.
                sync.arrive_and_wait();
                if (index == 0) early = ResidentMB();
                sync.arrive_and_wait();
            }
        }
        // After this wait no thread is still calling, so the late sample covers the whole run.
        sync.arrive_and_wait();
        if (index == 0) late = ResidentMB();
        std::lock_guard lock(countsMutex);
        for (const auto& [code, count] : mine) codes[code] += count;
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(worker, i);
    for (std::thread& thread : pool) thread.join();

    // Growth is a percentage of the early value. For example, 100 MB early and 108 MB late gives
    // +8 %.
    const double growth = (late - early) / early * 100;
    std::printf("%d threads x %d calls over %zu files\n", threads, calls, mix.size());
    for (const auto& [code, count] : codes) std::printf("  code %d: %ld calls\n", code, count);
    std::printf(
        "resident memory after %d calls per thread: %.1f MB, after %d: %.1f MB (%+.1f %%)\n",
        kEarlyCalls, early, calls, late, growth);
    // The exit code is 1 when growth is above 10 %. A decrease also counts as passing.
    return growth <= 10 ? 0 : 1;
}
