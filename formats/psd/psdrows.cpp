/*
 * Hands out the rows of the channel data one at a time, in order: raw rows are rowBytes_ read
 * directly, while run-length rows take their stored sizes from the table of counts that the
 * constructor reads first and are then expanded. Next and Skip share row_, so rows are consumed
 * strictly in sequence, and the constructor must be called with the reader at the start of that
 * table.
 */
#include "formats/psd/psdrows.h"

#include <algorithm>

#include "formats/toolkit/packbits.h"

namespace velkaro {

TPsdRowReader::TPsdRowReader(TBoundedReader& reader, uint16_t compression, int64_t rowBytes,
                             int64_t rows)
    : reader_(reader), compression_(compression), rowBytes_(rowBytes) {
    if (compression_ != pcRunLength) return;
    // A table longer than the data cannot be there; counts it lacks read as 0.
    const int64_t stored = std::min(rows, reader_.Remaining() / 2);
    counts_.resize(static_cast<size_t>(std::max<int64_t>(stored, 0)));
    for (uint16_t& count : counts_) count = reader_.U16BE();
    reader_.Skip(2 * (rows - stored));
}

int64_t TPsdRowReader::NextCount() {
    const int64_t row = row_++;
    if (compression_ == pcRaw) return rowBytes_;
    return row < static_cast<int64_t>(counts_.size()) ? counts_[static_cast<size_t>(row)] : 0;
}

bool TPsdRowReader::Next(std::span<uint8_t> row) {
    if (!Readable() || reader_.Remaining() == 0) return false;
    if (compression_ == pcRunLength && row_ >= static_cast<int64_t>(counts_.size())) return false;
    const int64_t count = NextCount();
    // Cleared first, so a short raw row or a short expansion leaves zeros in the rest.
    std::fill(row.begin(), row.end(), 0);
    if (compression_ == pcRaw) {
        reader_.ReadZeroFilled(
            row.first(static_cast<size_t>(std::min<int64_t>(count, row.size()))));
        return true;
    }
    stored_.resize(static_cast<size_t>(count));
    reader_.ReadZeroFilled(stored_);
    ExpandPackBits(stored_, row);
    return true;
}

void TPsdRowReader::Skip(int64_t rows) {
    if (rows <= 0) return;
    if (compression_ == pcRaw) {
        // Beyond the data the product could overflow; the skip ends there anyway.
        const int64_t remaining = reader_.Remaining();
        // Asking for more rows than remain skips remaining + 1 bytes, which covers everything left
        // without multiplying rows by rowBytes_.
        reader_.Skip(rowBytes_ <= 0 || rows > remaining / rowBytes_ ? remaining + 1
                                                                    : rows * rowBytes_);
        return;
    }
    // Rows past the table add no bytes, but row_ still moves past them.
    const int64_t last = std::min(row_ + rows, static_cast<int64_t>(counts_.size()));
    int64_t bytes = 0;
    for (int64_t i = row_; i < last; ++i) bytes += counts_[static_cast<size_t>(i)];
    row_ += rows;
    reader_.Skip(bytes);
}

}  // namespace velkaro
