/*
 * Counts held cores for the whole process in one atomic counter, measured against AvailableCores,
 * which is read once. ForCall always counts the calling thread and marks it in a thread-local
 * flag, so a nested ForCall on that thread gets a lease that holds nothing. TrySpare counts a core
 * only while the count is below the total. Release, run by the destructor and by move assignment,
 * gives back just what the lease holds.
 */
#include "base/corebudget.h"

#include <atomic>
#include <utility>

#include "base/platform.h"

namespace velkaro {
namespace {

std::atomic<int32_t> coresInUse{0};
// Whether a ForCall lease counts the current thread already.
thread_local bool threadCounted = false;

}  // namespace

int32_t AvailableCores() {
    static const int32_t cores = platform::ProcessorCount();
    return cores;
}

int32_t CoresInUse() {
    return coresInUse.load(std::memory_order_relaxed);
}

TCoreLease TCoreLease::ForCall() {
    if (threadCounted) return TCoreLease(false, false);
    coresInUse.fetch_add(1, std::memory_order_relaxed);
    threadCounted = true;
    return TCoreLease(true, true);
}

std::optional<TCoreLease> TCoreLease::TrySpare() {
    int32_t held = coresInUse.load(std::memory_order_relaxed);
    // A failed compare_exchange_weak reloads held, so the limit is checked again against the
    // latest count.
    while (held < AvailableCores()) {
        if (coresInUse.compare_exchange_weak(held, held + 1, std::memory_order_relaxed))
            return TCoreLease(true, false);
    }
    return std::nullopt;
}

void TCoreLease::Release() {
    if (held_) coresInUse.fetch_sub(1, std::memory_order_relaxed);
    if (countsThread_) threadCounted = false;
    held_ = countsThread_ = false;
}

TCoreLease& TCoreLease::operator=(TCoreLease&& other) noexcept {
    if (this != &other) {
        Release();
        held_ = std::exchange(other.held_, false);
        countsThread_ = std::exchange(other.countsThread_, false);
    }
    return *this;
}

TCoreLease::~TCoreLease() {
    Release();
}

}  // namespace velkaro
