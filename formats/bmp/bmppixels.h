// Where decoded BMP pixels go: file rows to buffer rows, indexes to stored values.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/bmp/bmpheader.h"
#include "image/vazadirer.h"

namespace velkaro {

class TBmpPixels {
  public:
    TBmpPixels(TIEBitmap& bitmap, const TBmpHeader& header, TProgressRec& progress)
        : bitmap_(bitmap),
          header_(header),
          progress_(progress),
          expand_(bitmap.PixelFormat() == ie24RGB) {}

    int64_t Width() const { return header_.width; }
    int64_t Height() const { return header_.height; }
    const TBmpHeader& Header() const { return header_; }
    TIEBitmap& Bitmap() { return bitmap_; }

    // File row k holds image row height − 1 − k bottom-up, image row k top-down.
    int ImageRow(int64_t fileRow) const {
        return static_cast<int>(header_.topDown ? fileRow : header_.height - 1 - fileRow);
    }
    uint8_t* FileRow(int64_t fileRow) { return bitmap_.ScanRow(ImageRow(fileRow)); }

    // Stores a palette index at pixel x of a buffer row: as it is (ie8p) or as its colour.
    void PutIndex(uint8_t* row, int64_t x, uint8_t index) const {
        if (expand_) {
            const TRGB& colour = header_.table[index];
            uint8_t* pixel = row + x * 3;
            pixel[0] = colour.b;
            pixel[1] = colour.g;
            pixel[2] = colour.r;
        } else {
            row[x] = index;
        }
    }

    // Reports the progress of `rowsDone` file rows; true when decoding is to stop.
    bool Progress(int64_t rowsDone) {
        progress_.Report(rowsDone);
        return progress_.IsAborting();
    }

  private:
    TIEBitmap& bitmap_;
    const TBmpHeader& header_;
    TProgressRec& progress_;
    bool expand_;
};

// Uncompressed rows of 1, 4, 8, 16, 24 and 32 bits from the stream's position. The 32-bit
// alpha goes into `mask` when it is not null; the caller decides afterwards whether to keep it.
struct TBmpAlphaSeen {
    bool allZero = true;
    bool all255 = true;
};
void DecodeBmpRows(TStream& stream, TBmpPixels& pixels, class TIEMask* mask,
                   TBmpAlphaSeen& alphaSeen);

// RLE8 (`rle4` false) or RLE4 data held in memory.
void DecodeBmpRle(const uint8_t* data, int64_t length, bool rle4, TBmpPixels& pixels);

}  // namespace velkaro
