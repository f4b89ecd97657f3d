/*
 * Decodes the rows of one strip or tile and writes them into the page bitmap. One TTiffRowDecoder
 * is made per plane, and with several planes each decoded row is interleaved into chunky, so the
 * converter sees every pixel's samples together. The converter turns the samples into the bitmap's
 * pixel format. It writes straight into the scanline when the strip starts at column 0 and fits,
 * and otherwise goes through converted and PlaceRow. Alpha is written into vars.mask row by row,
 * and the bitmap's Access is widened for the loop and restored afterwards.
 */
#include "formats/tiff/tiffrows.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/tiff/tiffrowdecoder.h"
#include "formats/tiff/tiffsamples.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Rounded up to whole bytes; for example, a 1-bit row of width 10 takes 2 bytes.
int64_t RowBytesOf(TIEPixelFormat format, int64_t width) {
    return (width * BitsPerPixelOf(format) + 7) / 8;
}

// Copies `count` pixels of a converted row to pixel `column` of a buffer row.
void PlaceRow(TIEPixelFormat format, const uint8_t* source, uint8_t* target, int64_t column,
              int64_t count) {
    if (format != ie1g) {
        const int64_t bytes = BitsPerPixelOf(format) / 8;
        std::memcpy(target + column * bytes, source, static_cast<size_t>(count * bytes));
        return;
    }
    for (int64_t x = 0; x < count; ++x) {
        const int64_t to = column + x;
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (to & 7));
        if (source[x >> 3] & (0x80 >> (x & 7))) {
            target[to >> 3] |= bit;
        } else {
            target[to >> 3] &= static_cast<uint8_t>(~bit);
        }
    }
}

}  // namespace

// Rows are clipped to the bitmap height below firstRow, and the placed width is clipped to the
// bitmap width from column. For example, a bitmap 100 wide with column 96 and width 16 places 4
// pixels. The converter still converts the full width. Nothing is written when nothing fits, when
// there are no planes or when the converter has no conversion.
void ConvertTiffRows(const TTiffVars& vars, TIEBitmap& bitmap, int64_t firstRow, int64_t column,
                     TProgressRec& progress, int64_t rows, int64_t width,
                     std::span<const std::span<const uint8_t>> planes) {
    const TIEPixelFormat format = bitmap.PixelFormat();
    const TTiffSampleConverter converter(vars, format);
    const int64_t visibleRows = std::min<int64_t>(rows, bitmap.Height() - firstRow);
    const int64_t visibleWidth = std::min<int64_t>(width, bitmap.Width() - column);
    if (!converter.Converts() || planes.empty() || visibleRows <= 0 || visibleWidth <= 0 ||
        firstRow < 0 || column < 0) {
        return;
    }
    // Several planes come only from pages whose planar configuration is 2, so the decoders
    // read one sample per pixel each from `vars` as it stands (a copy per strip would copy
    // the strip tables too, quadratic in the strip count).
    std::vector<std::unique_ptr<TTiffRowDecoder>> decoders;
    for (const std::span<const uint8_t> plane : planes) {
        // Each decoder is given visibleRows, which bounds how much a deflate strip is inflated.
        decoders.push_back(std::make_unique<TTiffRowDecoder>(vars, plane, width, visibleRows));
    }
    std::vector<uint8_t> chunky(
        planes.size() > 1 ? static_cast<size_t>(width * vars.samplesPerPixel) : 0);
    std::vector<uint8_t> converted(static_cast<size_t>(RowBytesOf(format, width)));
    // Filled with 255 once, so pixels the converter gives no alpha are opaque.
    std::vector<uint8_t> alpha(vars.mask ? static_cast<size_t>(width) : 0, 255);
    const bool direct = column == 0 && width <= bitmap.Width();
    const uint8_t access = bitmap.Access;
    bitmap.Access = ieAccessRead | ieAccessWrite;

    for (int64_t r = 0; r < visibleRows && !progress.IsAborting(); ++r) {
        const uint8_t* samples = nullptr;
        bool usedUp = false;
        // Every plane advances one row. A Broken plane fails the load at once, and a used-up plane
        // ends the strip, keeping the rows already written.
        for (size_t p = 0; p < decoders.size(); ++p) {
            const TTiffRow result = decoders[p]->Next();
            if (result == TTiffRow::Broken) {
                progress.Fail(TLoadFailureKind::DamagedData, "a row does not decode");
                bitmap.Access = access;
                return;
            }
            if (result == TTiffRow::DataUsedUp) {
                usedUp = true;
                break;
            }
            if (decoders.size() == 1) {
                samples = decoders[p]->Row();
            } else {
                // One byte per sample is taken from each plane's row and placed at that sample's
                // slot in the pixel.
                for (int64_t x = 0; x < width; ++x)
                    chunky[static_cast<size_t>(x * vars.samplesPerPixel) + p] =
                        decoders[p]->Row()[x];
            }
        }
        if (usedUp) break;
        if (!samples) samples = chunky.data();
        const int64_t y = firstRow + r;
        uint8_t* row = bitmap.ScanRow(static_cast<int>(y));
        if (!row) break;
        uint8_t* alphaRow = vars.mask ? alpha.data() : nullptr;
        if (direct) {
            converter.Convert(samples, width, row, alphaRow);
        } else {
            converter.Convert(samples, width, converted.data(), alphaRow);
            PlaceRow(format, converted.data(), row, column, visibleWidth);
        }
        if (vars.mask) {
            if (uint8_t* maskRow = vars.mask->ScanRow(static_cast<int32_t>(y))) {
                // The copy is also clipped to the mask's own width.
                const int64_t count = std::min<int64_t>(visibleWidth, vars.mask->Width() - column);
                if (count > 0)
                    std::memcpy(maskRow + column, alpha.data(), static_cast<size_t>(count));
            }
        }
        ++progress.val;
        progress.Report(progress.val);
    }
    bitmap.ReleaseRows();
    bitmap.Access = access;
}

}  // namespace velkaro
