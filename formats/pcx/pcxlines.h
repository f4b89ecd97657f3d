// Decodes PCX plane lines from the in-memory copy of the pixel data. A run may go on from one
// line into the next (and from row to row), so the run state lives here between lines.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

class TPcxLineDecoder {
  public:
    TPcxLineDecoder(std::span<const uint8_t> data, bool runLength)
        : data_(data), runLength_(runLength) {}

    // Fills `line` completely; bytes the data can no longer give are 0.
    void DecodeLine(std::span<uint8_t> line);
    // Nothing left to give: every data byte is used and no run is pending.
    bool Exhausted() const { return position_ >= data_.size() && pendingCount_ == 0; }

  private:
    void DecodeRuns(std::span<uint8_t> line);

    std::span<const uint8_t> data_;
    bool runLength_;
    size_t position_ = 0;
    int64_t pendingCount_ = 0;
    uint8_t pendingValue_ = 0;
};

}  // namespace velkaro
