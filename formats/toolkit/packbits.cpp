/*
 * Reads PackBits control bytes one at a time into a TRunCursor over the row, until the cursor says
 * the row is full or the data run out.
 */
#include "formats/toolkit/packbits.h"

#include <algorithm>

#include "formats/toolkit/runcursor.h"

namespace velkaro {

int64_t ExpandPackBits(std::span<const uint8_t> data, std::span<uint8_t> row) {
    TRunCursor cursor(row);
    const auto size = static_cast<int64_t>(data.size());
    int64_t position = 0;
    while (!cursor.Full() && position < size) {
        const auto control = static_cast<int8_t>(data[static_cast<size_t>(position++)]);
        if (control >= 0) {
            // A literal group cut short by the data copies only the bytes that are there.
            const int64_t count = std::min<int64_t>(control + 1, size - position);
            cursor.PutLiteral(
                data.subspan(static_cast<size_t>(position), static_cast<size_t>(count)));
            position += count;
        } else if (control != -128 && position < size) {
            cursor.PutRun(data[static_cast<size_t>(position++)], 1 - control);
        }
    }
    return position;
}

}  // namespace velkaro
