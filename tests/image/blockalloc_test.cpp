#include "image/blockalloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "base/platform.h"

namespace velkaro {
namespace {

// Pages wholly before the end read as zero once released; the page the end falls in stays, and
// so does the block's first page (it begins before the data).
TEST(MemoryBlock, ReleasedPagesReadAsZeroAndTheRestStays) {
    const uint64_t page = platform::PageSize();
    TMemoryBlock block = TMemoryBlock::AllocatePassing(8 * page);
    ASSERT_TRUE(block);
    std::fill(block.Data(), block.Data() + block.Size(), uint8_t{7});
    block.ReleasePagesBefore(3 * page + page / 2);
    block.ReleasePagesBefore(5 * page + page / 2);  // in parts, as a reader goes on
    const uint8_t* data = block.Data();
    EXPECT_EQ(data[0], 7);
    EXPECT_EQ(data[page], 0);
    EXPECT_EQ(std::count(data, data + block.Size(), 0), static_cast<long>(4 * page));
    EXPECT_EQ(data[5 * page + page / 2 - 1], 7);
}

TEST(MemoryBlock, HeapBlocksKeepTheirBytes) {
    TMemoryBlock block = TMemoryBlock::Allocate(64 * 1024, iaHeap);
    ASSERT_TRUE(block);
    std::fill(block.Data(), block.Data() + block.Size(), uint8_t{7});
    block.ReleasePagesBefore(block.Size());
    EXPECT_EQ(std::count(block.Data(), block.Data() + block.Size(), 7),
              static_cast<long>(block.Size()));
}

}  // namespace
}  // namespace velkaro
