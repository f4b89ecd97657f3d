// Bilevel rows coded by the fax standards (modified Huffman, Group 3 one- and two-dimensional,
// Group 4). Rows come out packed, first pixel in the high bit, white pixels as 1 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/toolkit/bitreader.h"

namespace velkaro {

// Decodes the rows of one strip in order; the bit position and the reference row of the
// two-dimensional coding carry over from row to row. Broken codes are passed over one bit at
// a time, so any input yields rows (partly white where the data made no sense).
class TCcittDecoder {
  public:
    TCcittDecoder(std::span<const uint8_t> input, int64_t width);

    // Each writes (width + 7) / 8 bytes into `row`.
    // Modified Huffman: one-dimensional codes, every row starting on a byte boundary.
    void DecodeHuffmanRow(uint8_t* row);
    // Group 3: one-dimensional, or with `twoDimensional` a row whose end-of-line tag bit
    // chooses the coding.
    void DecodeGroup3Row(uint8_t* row, bool twoDimensional);
    // Group 4: two-dimensional rows; end-of-line codes are looked for only when asked.
    void DecodeGroup4Row(uint8_t* row, bool endOfLineCodes);

    // Every bit of the input has been read.
    bool Exhausted() const { return bits_.AtEnd(); }

  private:
    enum class TRunEnd { Terminated, EndOfLine, EndOfData };

    void DecodeOneDimensional(uint8_t* row);
    void DecodeTwoDimensional(uint8_t* row, bool endOfLineCodes);
    // Reads make-up codes up to and including a terminating code; `run` gets their sum.
    TRunEnd ReadRun(bool black, int64_t& run);
    // Steps over the uncompressed-mode codes from `a0`, drawing their black pixels; returns
    // the colour that follows (true = black).
    bool ReadUncompressed(uint8_t* row, int64_t& a0);
    bool AtEndOfLine() const;
    void SkipEndOfLine();
    void FinishRow(const uint8_t* row);

    TBitReader bits_;
    int64_t width_;
    std::vector<uint8_t> reference_;
    std::vector<int64_t> changes_;
};

}  // namespace velkaro
