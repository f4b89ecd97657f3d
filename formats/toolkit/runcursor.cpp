/*
 * Fills one row span from a run-length decoder, clipping every write at the row's end and adding
 * what did not fit to dropped_, which Restart clears along with written_ when the caller moves on
 * to the next row.
 */
#include "formats/toolkit/runcursor.h"

#include <algorithm>
#include <cstring>

namespace velkaro {

int64_t TRunCursor::PutLiteral(std::span<const uint8_t> bytes) {
    const auto wanted = static_cast<int64_t>(bytes.size());
    // The copy is clipped to the room left: 10 bytes with 4 of room copies 4 and adds 6 to
    // dropped_.
    const int64_t n = std::min(wanted, Room());
    if (n > 0) std::memcpy(row_.data() + written_, bytes.data(), static_cast<size_t>(n));
    written_ += n;
    dropped_ += wanted - n;
    return n;
}

int64_t TRunCursor::PutRun(uint8_t value, int64_t count) {
    // A zero or negative count writes nothing and drops nothing.
    if (count <= 0) return 0;
    const int64_t n = std::min(count, Room());
    if (n > 0) std::memset(row_.data() + written_, value, static_cast<size_t>(n));
    written_ += n;
    dropped_ += count - n;
    return n;
}

int64_t TRunCursor::PutRun(std::span<const uint8_t> unit, int64_t count) {
    if (count <= 0 || unit.empty()) return 0;
    const auto unitBytes = static_cast<int64_t>(unit.size());
    // Whole units only: with 7 bytes of room and 3-byte units, 2 units fit and the last byte stays
    // unwritten, so Full() can stay false.
    const int64_t units = std::min(count, Room() / unitBytes);
    for (int64_t i = 0; i < units; ++i) {
        std::memcpy(row_.data() + written_, unit.data(), unit.size());
        written_ += unitBytes;
    }
    // Dropped is kept in bytes, so each unit not written counts its full size.
    dropped_ += (count - units) * unitBytes;
    return units;
}

void TRunCursor::Restart(std::span<uint8_t> row) {
    row_ = row;
    written_ = 0;
    dropped_ = 0;
}

}  // namespace velkaro
