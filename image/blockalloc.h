// Zero-filled memory blocks from the buffer's allocator kinds.
#pragma once

#include <cstdint>

namespace velkaro {

// Allocator kinds of the image buffer.
enum TIEAllocatorKind : uint8_t {
    iaHeap = 0,          // general heap
    iaSystemBlocks = 1,  // whole pages from the system
    iaMixed = 2,         // heap below 1 MiB, system blocks from 1 MiB on
};

// An owned, zero-filled block. Empty when it could not be had; never throws on exhaustion.
// One tag byte in front of the data records where the block came from, so freeing needs
// nothing but the data address and the size.
class TMemoryBlock {
  public:
    TMemoryBlock() = default;
    TMemoryBlock(TMemoryBlock&& other) noexcept;
    TMemoryBlock& operator=(TMemoryBlock&& other) noexcept;
    TMemoryBlock(const TMemoryBlock&) = delete;
    TMemoryBlock& operator=(const TMemoryBlock&) = delete;
    ~TMemoryBlock();

    static TMemoryBlock Allocate(uint64_t size, TIEAllocatorKind kind);
    // System pages for data written once, front to back, and given back as it is used
    // (ReleasePagesBefore): small pages, since a large one would be faulted in, and perhaps
    // wait for the system to make room for it, only to be split when given back.
    static TMemoryBlock AllocatePassing(uint64_t size);

    // Hands the whole pages before byte `end` back to the system, which keeps no memory for
    // them until they are written again (they then read as zero). For a block filled and used
    // from its front, a part at a time; heap blocks have no pages of their own and stay as they
    // are.
    void ReleasePagesBefore(uint64_t end);

    uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    TMemoryBlock(uint8_t* data, uint64_t size)
        : data_(data), size_(size), releasedTo_(reinterpret_cast<uintptr_t>(data)) {}
    static TMemoryBlock FromHeap(uint64_t size);
    static TMemoryBlock FromSystem(uint64_t size, bool largePages = true);
    void Release();

    uint8_t* data_ = nullptr;  // data_[-1] is the tag byte
    uint64_t size_ = 0;
    uintptr_t releasedTo_ = 0;  // address up to which pages were given back
};

// While alive, system blocks larger than `limit` bytes fail on the constructing thread, so
// the fallbacks for exhausted memory can be exercised.
class TScopedSystemBlockLimit {
  public:
    explicit TScopedSystemBlockLimit(uint64_t limit);
    ~TScopedSystemBlockLimit();
    TScopedSystemBlockLimit(const TScopedSystemBlockLimit&) = delete;
    TScopedSystemBlockLimit& operator=(const TScopedSystemBlockLimit&) = delete;

  private:
    uint64_t previous_;
};

}  // namespace velkaro
