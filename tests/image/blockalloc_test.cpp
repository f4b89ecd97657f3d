#include "image/blockalloc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace velkaro {
namespace {

// Released pages read as zero; bytes sharing a page with bytes outside the range stay.
TEST(MemoryBlock, ReleasedPagesReadAsZeroAndTheRestStays) {
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    TMemoryBlock block = TMemoryBlock::Allocate(8 * page, iaSystemBlocks);
    ASSERT_TRUE(block);
    std::fill(block.Data(), block.Data() + block.Size(), uint8_t{7});
    block.ReleasePages(page / 2, 5 * page);
    const uint8_t* data = block.Data();
    EXPECT_EQ(data[page / 2], 7);  // its page reaches before the range
    EXPECT_EQ(std::count(data, data + block.Size(), 0), static_cast<long>(4 * page));
    EXPECT_EQ(data[5 * page + page / 2 - 1], 7);  // its page reaches past the range
}

TEST(MemoryBlock, HeapBlocksKeepTheirBytes) {
    TMemoryBlock block = TMemoryBlock::Allocate(64 * 1024, iaHeap);
    ASSERT_TRUE(block);
    std::fill(block.Data(), block.Data() + block.Size(), uint8_t{7});
    block.ReleasePages(0, block.Size());
    EXPECT_EQ(std::count(block.Data(), block.Data() + block.Size(), 7),
              static_cast<long>(block.Size()));
}

}  // namespace
}  // namespace velkaro
