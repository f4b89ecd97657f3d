// Decodes Targa file rows, plain or in run-length packets. A packet may run on past the end
// of a row; what it still owes continues at the start of the next one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

class TTgaRowDecoder {
  public:
    // `unitBytes` (1 to 4): bytes of one pixel value in the file.
    TTgaRowDecoder(TBoundedReader& reader, int64_t unitBytes, bool runLength)
        : reader_(reader), unitBytes_(unitBytes), runLength_(runLength) {}

    // Fills `row` (whole units); what the data no longer give is 0.
    void DecodeRow(std::span<uint8_t> row);
    // The data are used up and nothing is owed.
    bool Exhausted() { return reader_.HitEnd() || (reader_.Remaining() == 0 && owed_ == 0); }

  private:
    static constexpr int64_t kMaxPacketUnits = 128;

    TBoundedReader& reader_;
    int64_t unitBytes_;
    bool runLength_;
    int64_t owed_ = 0;  // units of the current packet not yet written
    bool run_ = false;
    std::array<uint8_t, 4> runValue_{};
    std::array<uint8_t, kMaxPacketUnits * 4> literal_{};
};

}  // namespace velkaro
