#include "library/rowhandoff.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace velkaro {
namespace {

// Enough rows to ride over the unevenness of decoding (a row of blocks at a time) without
// holding much: 64 rows of a 12,000-pixel picture are 2.3 MB.
constexpr int64_t kRingRows = 64;

}  // namespace

TRowHandOff::~TRowHandOff() {
    StopHelper();
}

bool TRowHandOff::Begin(int32_t width, int32_t height) {
    if (!target_.Begin(width, height)) return false;
    spareCore_ = TCoreLease::TrySpare();
    if (!spareCore_) return true;
    rowBytes_ = static_cast<size_t>(width) * 3;
    ring_.resize(rowBytes_ * kRingRows);
    rowNumbers_.resize(kRingRows);
    try {
        helper_ = std::thread([this] { PassRowsOn(); });
    } catch (const std::system_error&) {
        spareCore_.reset();  // no thread to be had: the rows go straight through
    }
    return true;
}

void TRowHandOff::Row(int32_t y, const uint8_t* pixels) {
    if (!helper_.joinable()) {
        target_.Row(y, pixels);
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return handedOver_ - passedOn_ < kRingRows; });
    const size_t slot = static_cast<size_t>(handedOver_ % kRingRows);
    lock.unlock();
    // The helper does not touch this slot before handedOver_ counts it.
    std::memcpy(ring_.data() + slot * rowBytes_, pixels, rowBytes_);
    rowNumbers_[slot] = y;
    lock.lock();
    ++handedOver_;
    changed_.notify_all();
}

void TRowHandOff::PassRowsOn() {
    bool failed = false;
    for (;;) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return passedOn_ < handedOver_ || closed_; });
        if (passedOn_ == handedOver_) return;  // closed and empty
        const size_t slot = static_cast<size_t>(passedOn_ % kRingRows);
        lock.unlock();
        if (!failed) {
            try {
                target_.Row(rowNumbers_[slot], ring_.data() + slot * rowBytes_);
            } catch (...) {
                // Later rows are taken and dropped so the reader never waits for room.
                failed = true;
                failure_ = std::current_exception();
            }
        }
        lock.lock();
        ++passedOn_;
        changed_.notify_all();
    }
}

void TRowHandOff::StopHelper() {
    if (!helper_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    helper_.join();
    spareCore_.reset();
}

void TRowHandOff::Drain() {
    StopHelper();
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace velkaro
