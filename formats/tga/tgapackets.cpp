/*
 * Expands each Targa row from a bounded reader, either raw or from run-length packets. A packet's
 * owed units and run value persist between calls, so a packet that crosses the end of a row
 * continues in the next row.
 */
#include "formats/tga/tgapackets.h"

#include <algorithm>
#include <cstring>

#include "formats/toolkit/runcursor.h"

namespace velkaro {

void TTgaRowDecoder::DecodeRow(std::span<uint8_t> row) {
    if (!runLength_) {
        reader_.ReadZeroFilled(row);
        return;
    }
    std::memset(row.data(), 0, row.size());
    const auto unit = static_cast<size_t>(unitBytes_);
    TRunCursor cursor(row);
    while (cursor.Room() >= unitBytes_) {
        if (owed_ == 0) {
            if (reader_.Remaining() == 0) return;
            const uint8_t header = reader_.U8();
            // The low 7 bits give 1 to 128 units: 0x83 is a run of 4 copies of one unit, and 0x05
            // is six literal units.
            owed_ = (header & 0x7F) + 1;
            run_ = (header & 0x80) != 0;
            if (run_) reader_.ReadZeroFilled(std::span(runValue_).first(unit));
        }
        if (run_) {
            owed_ -= cursor.PutRun(std::span(runValue_).first(unit), owed_);
            continue;
        }
        const int64_t units = std::min(owed_, cursor.Room() / unitBytes_);
        const auto literal = std::span(literal_).first(static_cast<size_t>(units) * unit);
        reader_.ReadZeroFilled(literal);
        cursor.PutLiteral(literal);
        owed_ -= units;
    }
}

}  // namespace velkaro
