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

    uint8_t* Data() const { return data_; }
    uint64_t Size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

  private:
    TMemoryBlock(uint8_t* data, uint64_t size) : data_(data), size_(size) {}
    static TMemoryBlock FromHeap(uint64_t size);
    static TMemoryBlock FromSystem(uint64_t size);
    void Release();

    uint8_t* data_ = nullptr;  // data_[-1] is the tag byte
    uint64_t size_ = 0;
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
