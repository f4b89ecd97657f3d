// PackBits run-length data (a count byte 0..127 copies the next count + 1 bytes, -1..-127
// repeats the next byte 1 - count times, -128 is skipped) expanded into one row.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

// Expands `data` into `row` until the row is full or the data end; nothing is written past
// the row. Bytes of `row` not reached are left as they were. Result: bytes of `data` used
// (a literal group cut by the row's end is used whole).
int64_t ExpandPackBits(std::span<const uint8_t> data, std::span<uint8_t> row);

}  // namespace velkaro
