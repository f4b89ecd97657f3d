// Where a decoder's rows go: file row k to its buffer row, palette indices stored as they are
// (ie8p, ie8g) or as their colours (ie24RGB), per-row progress and the request to stop.
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/toolkit/indexpalette.h"
#include "image/vazadirer.h"

namespace velkaro {

// TopDown: file row k is image row k. BottomUp: file row k is image row height − 1 − k.
enum class TRowOrder { TopDown, BottomUp };

class TRowSink {
    enum class TStoreMode { Colour, Index, Nothing };

  public:
    // `bitmap` is allocated already. Sets the progress step to 100 / height; `palette`
    // colours the indices of an ie24RGB buffer.
    TRowSink(TIEBitmap& bitmap, TRowOrder order, TProgressRec& progress,
             const TIndexPalette& palette = TIndexPalette());

    int64_t Width() const { return width_; }
    int64_t Height() const { return height_; }
    TIEBitmap& Bitmap() { return bitmap_; }

    // The image row of file row `fileRow`; -1 outside the picture.
    int ImageRow(int64_t fileRow) const;
    // The buffer row of file row `fileRow`, null outside the picture. Valid until the next
    // call (the buffer may hand out one row at a time).
    uint8_t* Row(int64_t fileRow);

    // Stores an index at pixel x of a row from Row(); a null row or x outside the row is
    // ignored, and so is every index when the buffer has neither 8 bits nor ie24RGB pixels.
    void PutIndex(uint8_t* row, int64_t x, uint8_t index) const;
    // Stores indices from pixel 0 on, at most Width() of them.
    void PutIndices(uint8_t* row, std::span<const uint8_t> indices) const;

    // Reports `rowsDone` rows; true when decoding is to stop.
    bool Progress(int64_t rowsDone);

    // The data ended when `fileRowsDone` file rows were complete: a warning says which part of
    // the picture the rows not reached make up and how they look.
    void EndedEarly(int64_t fileRowsDone) const;

  private:
    TIEBitmap& bitmap_;
    TRowOrder order_;
    TProgressRec& progress_;
    TIndexPalette palette_;
    int64_t width_;
    int64_t height_;
    TStoreMode mode_;
};

}  // namespace velkaro
