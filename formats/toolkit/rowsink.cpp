/*
 * Places decoded rows in a bitmap in file order. ImageRow maps a file row to a picture row for
 * top-down or bottom-up files, and Row gives that row's memory or null. PutIndex and PutIndices
 * expand palette indices to B,G,R for 24-bit buffers, store them as they are for 8-bit ones and
 * write nothing for other formats. EndedEarly and Progress report to the shared progress record.
 */
#include "formats/toolkit/rowsink.h"

#include <algorithm>

namespace velkaro {

TRowSink::TRowSink(TIEBitmap& bitmap, TRowOrder order, TProgressRec& progress,
                   const TIndexPalette& palette)
    : bitmap_(bitmap),
      order_(order),
      progress_(progress),
      palette_(palette),
      width_(bitmap.Width()),
      height_(bitmap.Height()),
      mode_(bitmap.PixelFormat() == ie24RGB             ? TStoreMode::Colour
            : BitsPerPixelOf(bitmap.PixelFormat()) == 8 ? TStoreMode::Index
                                                        : TStoreMode::Nothing) {
    // A bitmap without rows leaves per1 as it was, avoiding a division by zero.
    if (height_ > 0) progress_.per1 = 100.0 / static_cast<double>(height_);
}

int TRowSink::ImageRow(int64_t fileRow) const {
    if (fileRow < 0 || fileRow >= height_) return -1;
    // Bottom-up with height 10: file row 0 lands in picture row 9 and file row 9 in row 0.
    return static_cast<int>(order_ == TRowOrder::TopDown ? fileRow : height_ - 1 - fileRow);
}

uint8_t* TRowSink::Row(int64_t fileRow) {
    const int row = ImageRow(fileRow);
    return row < 0 ? nullptr : bitmap_.ScanRow(row);
}

void TRowSink::PutIndex(uint8_t* row, int64_t x, uint8_t index) const {
    if (row == nullptr || x < 0 || x >= width_) return;
    if (mode_ == TStoreMode::Colour) {
        const TRGB& colour = palette_[index];
        uint8_t* pixel = row + x * 3;
        pixel[0] = colour.b;
        pixel[1] = colour.g;
        pixel[2] = colour.r;
    } else if (mode_ == TStoreMode::Index) {
        row[x] = index;
    }
}

void TRowSink::PutIndices(uint8_t* row, std::span<const uint8_t> indices) const {
    if (row == nullptr) return;
    // Indices beyond the width are ignored, and a short span fills only the start of the row.
    const auto count = static_cast<size_t>(std::min(width_, static_cast<int64_t>(indices.size())));
    if (mode_ == TStoreMode::Colour) {
        palette_.ExpandRow(indices.first(count), std::span<uint8_t>(row, count * 3));
    } else if (mode_ == TStoreMode::Index) {
        std::copy_n(indices.begin(), count, row);
    }
}

void TRowSink::EndedEarly(int64_t fileRowsDone) const {
    // Fresh rows are zeros: black in colour and bilevel buffers, the first palette entry in
    // others.
    const bool black = mode_ == TStoreMode::Colour || bitmap_.PixelFormat() == ie1g;
    progress_.WarnEndsEarly(
        fileRowsDone, height_,
        order_ == TRowOrder::TopDown ? TMissingRows::Lower : TMissingRows::Upper,
        black ? "black" : "blank");
}

bool TRowSink::Progress(int64_t rowsDone) {
    progress_.Report(rowsDone);
    return progress_.IsAborting();
}

}  // namespace velkaro
