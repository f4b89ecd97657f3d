// Rows of samples from the compressed bytes of one TIFF strip or tile: decompression by the
// page's scheme, unpacking of samples narrower than a byte, grey scaling and the predictor.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "formats/tiff/tiffccitt.h"
#include "formats/tiff/tiffvars.h"

namespace velkaro {

// Longer rows than this are reported at this length.
inline constexpr int64_t kLongestTiffRow = int64_t{1} << 48;

// Bytes of one stored row of `width` pixels (rounded up to whole bytes).
int64_t TiffRowLength(const TTiffVars& vars, int64_t width);

// Bytes a decoded row occupies: the stored row, or one byte per sample when samples narrower
// than a byte are unpacked.
int64_t TiffDecodedRowLength(const TTiffVars& vars, int64_t width);

// Undoes horizontal differencing (Predictor 2) of one decoded row in place.
void UndoTiffPredictor(const TTiffVars& vars, uint8_t* row, int64_t width);

enum class TTiffRow { Decoded, DataUsedUp, Broken };

// Decodes the rows of one strip or tile in order. Deflate errors raise EZDecompressionError
// with zlib's message.
class TTiffRowDecoder {
  public:
    TTiffRowDecoder(const TTiffVars& vars, std::span<const uint8_t> data, int64_t width,
                    int64_t rows);
    ~TTiffRowDecoder();
    TTiffRowDecoder(const TTiffRowDecoder&) = delete;
    TTiffRowDecoder& operator=(const TTiffRowDecoder&) = delete;

    // Decodes the next row: DataUsedUp when the strip holds no more, Broken when its data
    // cannot be decoded (LZW only).
    TTiffRow Next();
    // The last decoded row, TiffDecodedRowLength bytes.
    const uint8_t* Row() const { return row_; }

  private:
    bool DecodeScheme();
    void DecodePackBits();
    void Inflate();
    void Unpack();

    const TTiffVars& vars_;
    std::span<const uint8_t> data_;
    std::vector<uint8_t> reversed_;  // the data with the bits of each byte reversed
    int64_t width_;
    int64_t rows_;
    int64_t rowLength_;
    int64_t position_ = 0;  // read position for the byte-wise schemes
    int64_t rowIndex_ = 0;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> inflated_;
    std::unique_ptr<TCcittDecoder> ccitt_;
    TTiffLzwState* lzw_ = nullptr;
    const uint8_t* row_ = nullptr;
};

}  // namespace velkaro
