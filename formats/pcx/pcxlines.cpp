/*
 * Fills plane lines either by copying data bytes straight or by expanding runs. In a run, a byte
 * of 0xC0 or above carries a count in its low six bits for the byte after it. A run that overflows
 * a line is kept pending and finishes the next line.
 */
#include "formats/pcx/pcxlines.h"

#include <algorithm>
#include <cstring>

#include "formats/toolkit/runcursor.h"

namespace velkaro {

void TPcxLineDecoder::DecodeLine(std::span<uint8_t> line) {
    if (line.empty()) return;
    // Zeroed first, so bytes the data cannot give stay 0.
    std::memset(line.data(), 0, line.size());
    if (runLength_) return DecodeRuns(line);
    const size_t count = std::min(line.size(), data_.size() - position_);
    if (count > 0) std::memcpy(line.data(), data_.data() + position_, count);
    position_ += count;
}

void TPcxLineDecoder::DecodeRuns(std::span<uint8_t> line) {
    TRunCursor cursor(line);
    if (pendingCount_ > 0) pendingCount_ -= cursor.PutRun(pendingValue_, pendingCount_);
    while (!cursor.Full() && position_ < data_.size()) {
        const uint8_t byte = data_[position_++];
        if (byte < 0xC0) {
            cursor.PutRun(byte, 1);
            continue;
        }
        // A run whose value byte is missing ends the data.
        if (position_ >= data_.size()) break;
        // For example, 0xC5 then 0x20 gives five 0x20 bytes, and 0xC0 gives a count of 0.
        const int64_t count = byte & 0x3F;
        const uint8_t value = data_[position_++];
        // The part of the run that PutRun does not report placed waits for the next line.
        pendingCount_ = count - cursor.PutRun(value, count);
        pendingValue_ = value;
    }
}

}  // namespace velkaro
