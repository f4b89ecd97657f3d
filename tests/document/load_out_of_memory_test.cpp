// Memory that runs out under a reader: the load ends with the out-of-memory reason, the same
// for every format, and nothing leaks (the sanitizer builds check that).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

#include "document/radidario.h"
#include "formats/filetypes.h"
#include "formats/streams.h"
#include "support/pcx_files.h"

namespace {

// Allocations through operator new larger than this fail while it is not zero.
thread_local std::size_t failAbove = 0;

void* Allocate(std::size_t size) {
    if (failAbove != 0 && size > failAbove) throw std::bad_alloc();
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace velkaro {
namespace {

std::vector<uint8_t> FileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

    TRadidArIO io;
    stream.SetPosition(0);
    io.LoadFromStream(stream, GetParam().fileType);
    ASSERT_FALSE(io.Aborting) << "the picture must load with memory to spare";

    stream.SetPosition(0);
    failAbove = 16384;
    io.LoadFromStream(stream, GetParam().fileType);
    failAbove = 0;
    EXPECT_TRUE(io.Aborting);
    EXPECT_EQ(io.LoadFailure.kind, TLoadFailureKind::OutOfMemory)
        << DescribeLoadFailure(io.LoadFailure);
}

INSTANTIATE_TEST_SUITE_P(
    OneReaderPerFamily, OutOfMemory,
    ::testing::Values(
        // A frame's indexes.
        TMemoryCase{"Gif", ioGIF, [] { return FileBytes(VELKARO_TEST_DATA "/gif/noise.gif"); }},
        // The picture's data read in one piece.
        TMemoryCase{"Pcx", ioPCX,
                    [] {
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
