// Writes the output of a run-length scheme (literal groups and repeats) into one row of known
// length. Nothing is ever written past the row: what does not fit is counted as dropped.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

class TRunCursor {
  public:
    explicit TRunCursor(std::span<uint8_t> row) : row_(row) {}

    // Each returns how much it wrote; the caller may carry the rest over to the next row.
    // Copies the bytes (a literal group); result: bytes written.
    int64_t PutLiteral(std::span<const uint8_t> bytes);
    // Writes `value` `count` times; result: bytes written.
    int64_t PutRun(uint8_t value, int64_t count);
    // Writes `unit` (a pixel of several bytes) `count` times, whole units only; result: units
    // written.
    int64_t PutRun(std::span<const uint8_t> unit, int64_t count);

    // Starts over on another row; the dropped count starts again at 0.
    void Restart(std::span<uint8_t> row);

    int64_t Written() const { return written_; }
    int64_t Room() const { return static_cast<int64_t>(row_.size()) - written_; }
    bool Full() const { return Room() == 0; }
    // Bytes asked for beyond the row's end.
    int64_t Dropped() const { return dropped_; }

  private:
    std::span<uint8_t> row_;
    int64_t written_ = 0;
    int64_t dropped_ = 0;
};

}  // namespace velkaro
