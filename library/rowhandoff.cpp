#include "library/rowhandoff.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "image/colorrow.h"

namespace velkaro {
namespace {

// Enough rows to ride over the unevenness of decoding (a row of blocks at a time) without
// holding much: 64 rows of a 12,000-pixel picture are 3 MB (four bytes a pixel, for inks).
constexpr int64_t kRingRows = 64;
// A thread that has to wait, the helper for rows or the reader for room, is woken once half the
// ring is there, not for each row: every wake-up is a system call, and a slow one on some
// systems (under wine each goes through its server).
constexpr int64_t kBatchRows = kRingRows / 2;

}  // namespace

TRowHandOff::~TRowHandOff() {
    StopHelper();
}

bool TRowHandOff::Begin(int32_t width, int32_t height) {
    if (!target_.Begin(width, height)) return false;
    width_ = width;
    converted_.resize(static_cast<size_t>(width) * 3);
    spareCore_ = TCoreLease::TrySpare();
    if (!spareCore_) return true;
    slotBytes_ = static_cast<size_t>(width) * 4;
    ring_.resize(slotBytes_ * kRingRows);
    slots_.resize(kRingRows);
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
    HandOver(y, pixels, static_cast<size_t>(width_) * 3, false, nullptr);
}

void TRowHandOff::CmykRow(int32_t y, const uint8_t* inks, void* context) {
    if (!helper_.joinable()) {
        ConvertColorRow(inks, crCMYK, converted_.data(), crBGR, width_, context);
        target_.Row(y, converted_.data());
        return;
    }
    HandOver(y, inks, static_cast<size_t>(width_) * 4, true, context);
}

void TRowHandOff::HandOver(int32_t y, const uint8_t* bytes, size_t count, bool inks,
                           void* context) {
    std::unique_lock lock(mutex_);
    if (handedOver_ - passedOn_ == kRingRows) {
        changed_.wait(lock, [this] { return handedOver_ - passedOn_ <= kRingRows - kBatchRows; });
    }
    const size_t slot = static_cast<size_t>(handedOver_ % kRingRows);
    lock.unlock();
    // The helper does not touch this slot before handedOver_ counts it.
    std::memcpy(ring_.data() + slot * slotBytes_, bytes, count);
    slots_[slot] = TSlot{y, inks, context};
    lock.lock();
    ++handedOver_;
    // A waiting helper found the ring empty; it runs again once a batch is there.
    if (handedOver_ - passedOn_ == kBatchRows) changed_.notify_all();
}

void TRowHandOff::PassRowsOn() {
    bool failed = false;
    for (;;) {
        std::unique_lock lock(mutex_);
        if (passedOn_ == handedOver_) {
            changed_.wait(lock,
                          [this] { return handedOver_ - passedOn_ >= kBatchRows || closed_; });
        }
        if (passedOn_ == handedOver_) return;  // closed and empty
        const size_t slot = static_cast<size_t>(passedOn_ % kRingRows);
        lock.unlock();
        if (!failed) {
            try {
                const TSlot& row = slots_[slot];
                const uint8_t* bytes = ring_.data() + slot * slotBytes_;
                if (row.inks) {
                    ConvertColorRow(bytes, crCMYK, converted_.data(), crBGR, width_, row.context);
                    bytes = converted_.data();
                }
                target_.Row(row.y, bytes);
            } catch (...) {
                // Later rows are taken and dropped so the reader never waits for room.
                failed = true;
                failure_ = std::current_exception();
            }
        }
        lock.lock();
        ++passedOn_;
        // A waiting reader found the ring full; it goes on once a batch of room is free.
        if (handedOver_ - passedOn_ == kRingRows - kBatchRows) changed_.notify_all();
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
