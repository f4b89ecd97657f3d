// Memory that runs out under a reader: the load ends with the out-of-memory reason, the same
// for every format, and nothing leaks (the sanitizer builds check that).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "document/radidario.h"
#include "formats/filetypes.h"
#include "formats/streams.h"
#include "support/allocation_meter.h"
#include "support/pcx_files.h"

namespace velkaro {
namespace {

// Reads the whole file into memory; a file that cannot be opened gives an empty vector, which the
// test's first assertion turns into a failure instead of a misleading load result.
std::vector<uint8_t> FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One reader to starve: name becomes the test's suffix and fileType goes to the load. bytes is a
// plain function pointer, so only lambdas without captures fit it.
struct TMemoryCase {
    const char* name;
    int32_t fileType;
    std::vector<uint8_t> (*bytes)();
};

class OutOfMemory : public ::testing::TestWithParam<TMemoryCase> {};

TEST_P(OutOfMemory, EndsTheLoadWithItsReason) {
    const std::vector<uint8_t> bytes = GetParam().bytes();
    ASSERT_FALSE(bytes.empty());
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));

    // The first load runs with no limit, so a failure in the second load can only come from the
    // limit and not from the picture itself.
    TRadidArIO io;
    stream.SetPosition(0);
    io.LoadFromStream(stream, GetParam().fileType);
    ASSERT_FALSE(io.Aborting) << "the picture must load with memory to spare";

    // The first load moved the position, so the stream is rewound. The call with 0 comes right
    // after the second load and before the expectations, so the limit covers only that load.
    stream.SetPosition(0);
    testing::FailAllocationsAbove(16384);
    io.LoadFromStream(stream, GetParam().fileType);
    testing::FailAllocationsAbove(0);
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.LoadFailure.kind, TLoadFailureKind::OutOfMemory)
        << DescribeLoadFailure(io.LoadFailure);
}

INSTANTIATE_TEST_SUITE_P(
    OneReaderPerFamily, OutOfMemory,
    ::testing::Values(
        // libpng's blocks.
        TMemoryCase{"Png", ioPNG, [] { return FileBytes(VELKARO_SAMPLES_DIR "/coffee.png"); }},
        // A frame's indexes.
        TMemoryCase{"Gif", ioGIF, [] { return FileBytes(VELKARO_TEST_DATA "/gif/noise.gif"); }},
        // The picture's data read in one piece.
        TMemoryCase{"Pcx", ioPCX,
                    [] {
                        // With encoding 0, 3 planes of 200 bytes per line over 100 rows need 200 ×
                        // 3 × 100 = 60000 bytes, exactly the data given and far above the
                        // 16384-byte limit.
                        testing::TPcxSpec spec;
                        spec.width = 200;
                        spec.height = 100;
                        spec.encoding = 0;
                        spec.planes = 3;
                        spec.bytesPerLine = 200;
                        return testing::PcxBytes(spec, std::vector<uint8_t>(60000, 90));
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velkaro
