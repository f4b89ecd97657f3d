/*
 * Hands out zero-filled blocks either from the heap (calloc) or from system pages, with one tag
 * byte just before the data recording the source, so Release can pick free or FreePages from the
 * data address alone. The mixed kind tries the heap below 1 MiB and falls back to pages if the
 * heap fails. Moves pass ownership and leave the source empty. A thread-local limit, swapped in
 * and restored by TScopedSystemBlockLimit, makes larger page requests fail.
 */
#include "image/blockalloc.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "base/platform.h"

namespace velkaro {
namespace {

// 1 << 20 bytes is 1 MiB; requests of that size or more skip the heap.
constexpr uint64_t kMixedHeapLimit = 1 << 20;
constexpr uint8_t kHeapTag = 0;
constexpr uint8_t kSystemTag = 1;

// The maximum means no limit; being thread_local, a limit set on one thread leaves others
// untouched.
thread_local uint64_t systemBlockLimit = std::numeric_limits<uint64_t>::max();

}  // namespace

TMemoryBlock::TMemoryBlock(TMemoryBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      releasedTo_(std::exchange(other.releasedTo_, 0)) {}

TMemoryBlock& TMemoryBlock::operator=(TMemoryBlock&& other) noexcept {
    if (this != &other) {
        // Frees this block's own memory before taking the other's; the self-check above keeps a
        // self-move from freeing what it is about to keep.
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        releasedTo_ = std::exchange(other.releasedTo_, 0);
    }
    return *this;
}

TMemoryBlock::~TMemoryBlock() {
    Release();
}

TMemoryBlock TMemoryBlock::Allocate(uint64_t size, TIEAllocatorKind kind) {
    // A zero size yields an empty block, which tests false just as a failed allocation does.
    if (size == 0) return {};
    switch (kind) {
        case iaHeap:
            return FromHeap(size);
        case iaSystemBlocks:
            return FromSystem(size);
        case iaMixed:
        default:
            if (size < kMixedHeapLimit) {
                TMemoryBlock block = FromHeap(size);
                // A small request fails only when the heap and the system pages both fail.
                return block ? std::move(block) : FromSystem(size);
            }
            return FromSystem(size);
    }
}

TMemoryBlock TMemoryBlock::FromHeap(uint64_t size) {
    // The check keeps size + 1, which makes room for the tag byte, from overflowing size_t.
    if (size >= std::numeric_limits<size_t>::max()) return {};
    auto* base = static_cast<uint8_t*>(std::calloc(size + 1, 1));
    if (base == nullptr) return {};
    base[0] = kHeapTag;
    return TMemoryBlock(base + 1, size);
}

TMemoryBlock TMemoryBlock::AllocatePassing(uint64_t size) {
    return size == 0 ? TMemoryBlock() : FromSystem(size, false);
}

TMemoryBlock TMemoryBlock::FromSystem(uint64_t size, bool largePages) {
    if (size > systemBlockLimit || size >= std::numeric_limits<size_t>::max()) return {};
    // Pages arrive zeroed, so large pictures cost no clearing pass.
    auto* bytes = static_cast<uint8_t*>(platform::AllocatePages(size + 1, largePages));
    if (bytes == nullptr) return {};
    bytes[0] = kSystemTag;
    return TMemoryBlock(bytes + 1, size);
}

void TMemoryBlock::ReleasePagesBefore(uint64_t end) {
    if (data_ == nullptr || data_[-1] != kSystemTag) return;
    const auto page = static_cast<uintptr_t>(platform::PageSize());
    // The first page also holds the tag byte: it stays.
    const uintptr_t start =
        std::max(releasedTo_, (reinterpret_cast<uintptr_t>(data_) + page - 1) / page * page);
    const uintptr_t stop =
        (reinterpret_cast<uintptr_t>(data_) + std::min(end, size_)) / page * page;
    if (stop <= start) return;
    platform::DiscardPages(reinterpret_cast<void*>(start), stop - start);
    releasedTo_ = stop;
}

void TMemoryBlock::Release() {
    if (data_ == nullptr) return;
    uint8_t* base = data_ - 1;
    if (base[0] == kHeapTag) {
        std::free(base);
    } else {
        platform::FreePages(base, size_ + 1);
    }
    data_ = nullptr;
    size_ = 0;
}

TScopedSystemBlockLimit::TScopedSystemBlockLimit(uint64_t limit)
    : previous_(std::exchange(systemBlockLimit, limit)) {}

TScopedSystemBlockLimit::~TScopedSystemBlockLimit() {
    systemBlockLimit = previous_;
}

}  // namespace velkaro
