// Replaces the global operator new and delete with malloc and free plus a count of the bytes
// requested. Every unaligned form is replaced, so that a block never meets a delete of another
// allocator (the sanitizers' own operators included); the aligned forms keep theirs.
#include "support/allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int64_t> requested{0};
thread_local int64_t failAbove = 0;

void* Allocate(std::size_t size) noexcept {
    if (failAbove > 0 && static_cast<int64_t>(size) > failAbove) return nullptr;
    requested.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateOrThrow(std::size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

int64_t velkaro::testing::AllocatedBytes() {
    return requested.load(std::memory_order_relaxed);
}

void velkaro::testing::FailAllocationsAbove(int64_t bytes) {
    failAbove = bytes;
}

void* operator new(std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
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
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
