// The stored rows of Photoshop channel data: raw, or run-length (PackBits) rows whose byte
// counts come first in a table.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

enum TPsdCompression : uint16_t { pcRaw = 0, pcRunLength = 1, pcZip = 2, pcZipPredicted = 3 };

class TPsdRowReader {
  public:
    // `rowBytes`: bytes of one decoded row. For run-length data the table of `rows` byte
    // counts is read at once (only as far as the stream holds it).
    TPsdRowReader(TBoundedReader& reader, uint16_t compression, int64_t rowBytes, int64_t rows);

    // Raw and run-length rows can be read; other compressions cannot.
    bool Readable() const { return compression_ == pcRaw || compression_ == pcRunLength; }
    // Reads the next stored row into `row` (rowBytes bytes, zero where the data give
    // nothing). False, with `row` untouched, once the data are used up.
    bool Next(std::span<uint8_t> row);
    // Passes over the next `rows` stored rows.
    void Skip(int64_t rows);

  private:
    // Stored bytes of the next row.
    int64_t NextCount();

    TBoundedReader& reader_;
    uint16_t compression_;
    int64_t rowBytes_;
    std::vector<uint16_t> counts_;
    int64_t row_ = 0;
    std::vector<uint8_t> stored_;
};

}  // namespace velkaro
