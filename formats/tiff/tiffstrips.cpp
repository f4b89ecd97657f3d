// Strips and tiles of a page: their bytes from the stream, handed to the row converter.
#include <algorithm>
#include <span>
#include <vector>

#include "formats/tiff/tiffpage.h"
#include "formats/tiff/tiffrowdecoder.h"
#include "formats/tiff/tiffrows.h"
#include "formats/toolkit/boundedreader.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Tiles wider or taller than the picture by more than this are refused: their rows would
// cost memory the data cannot justify.
constexpr int64_t kTileOverhang = 65536;

// Strip and tile byte counts may be missing or shorter than the offsets. A missing count gives 0,
// which ReadTiffPiece takes as "read to the end of the stream".
int64_t CountAt(const std::vector<int64_t>& counts, size_t index) {
    return index < counts.size() ? counts[index] : 0;
}

// Uncompressed strips are read a row at a time: no copy of a whole strip is needed.
void ReadUncompressedStrip(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                           TProgressRec& progress, int64_t offset, int64_t firstRow, int64_t rows) {
    const int64_t width = vars.imageWidth;
    const int64_t rowLength = TiffRowLength(vars, width);
    TBoundedReader reader(source.stream);
    std::vector<uint8_t> row(static_cast<size_t>(rowLength));
    for (int64_t r = 0; r < rows && !progress.IsAborting(); ++r) {
        // Each row's position comes from the strip offset, not from where the last read ended, so
        // a short row cannot shift the rows after it. Example: offset 1000, rowLength 300, row 2
        // starts at base + 1600.
        const int64_t position = source.base + offset + r * rowLength;
        reader.Seek(position);
        // Seek clamps to the reader's end, so a row past the stream shows up as a position
        // mismatch. Reading stops at the first row with no data, and the remaining rows keep what
        // the buffer already held.
        if (reader.Position() != position || reader.Remaining() <= 0) break;
        // A row cut short by the end of the stream is padded with zeros.
        reader.ReadZeroFilled(row);
        const std::span<const uint8_t> planes[] = {row};
        ConvertTiffRows(vars, bitmap, firstRow + r, 0, progress, 1, width, planes);
    }
}

void ReadChunkyStrips(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                      TProgressRec& progress) {
    const int64_t height = bitmap.Height();
    for (size_t k = 0; k < vars.stripOffsets.size() && !progress.IsAborting(); ++k) {
        // Strip k starts at row k * rowsPerStrip. With rowsPerStrip 16, strip 3 starts at row 48.
        const int64_t firstRow = static_cast<int64_t>(k) * vars.rowsPerStrip;
        // Offsets beyond the bitmap's height are ignored.
        if (firstRow >= height) break;
        // The last strip is clipped to the height. With height 100 and rowsPerStrip 16, strip 6
        // gets 4 rows.
        const int64_t rows = std::min(vars.rowsPerStrip, height - firstRow);
        if (vars.compression == tcNone) {
            ReadUncompressedStrip(source, vars, bitmap, progress, vars.stripOffsets[k], firstRow,
                                  rows);
            continue;
        }
        // A compressed strip is read whole, by its byte count or to the stream's end when the
        // count is 0. All its rows are then converted in one call.
        const std::vector<uint8_t> data =
            ReadTiffPiece(source, vars.stripOffsets[k], CountAt(vars.stripByteCounts, k));
        const std::span<const uint8_t> planes[] = {data};
        ConvertTiffRows(vars, bitmap, firstRow, 0, progress, rows, vars.imageWidth, planes);
    }
}

// Separate planes: strip k of every plane together make the rows of strip position k.
void ReadPlanarStrips(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                      TProgressRec& progress) {
    const int32_t s = vars.samplesPerPixel;
    // Other planar pages are left as allocated.
    if (!DecodesPlanarStrips(vars)) return;
    // Offsets are grouped by plane: every strip of plane 0, then every strip of plane 1, and so
    // on. Offsets left over by the division are never read.
    const size_t perPlane = vars.stripOffsets.size() / static_cast<size_t>(s);
    const int64_t height = bitmap.Height();
    for (size_t k = 0; k < perPlane && !progress.IsAborting(); ++k) {
        const int64_t firstRow = static_cast<int64_t>(k) * vars.rowsPerStrip;
        if (firstRow >= height) break;
        const int64_t rows = std::min(vars.rowsPerStrip, height - firstRow);
        std::vector<std::vector<uint8_t>> data;
        std::vector<std::span<const uint8_t>> planes;
        for (int32_t p = 0; p < s; ++p) {
            // Example: 3 planes with 10 strips each; strip 4 of plane 2 is index 24.
            const size_t index = static_cast<size_t>(p) * perPlane + k;
            int64_t size = CountAt(vars.stripByteCounts, index);
            // For uncompressed strips the size is raised to the full length of the strip's rows. A
            // missing or short count then still covers every row.
            if (vars.compression == tcNone)
                size = std::max(size, rows * TiffRowLength(vars, vars.imageWidth));
            data.push_back(ReadTiffPiece(source, vars.stripOffsets[index], size));
        }
        // The converter gets one span per plane, in plane order.
        for (const auto& plane : data) planes.emplace_back(plane);
        ConvertTiffRows(vars, bitmap, firstRow, 0, progress, rows, vars.imageWidth, planes);
    }
}

}  // namespace

// Planar decoding covers only 8-bit samples: RGB with exactly three samples, or separated pages
// with four or more.
bool DecodesPlanarStrips(const TTiffVars& vars) {
    const int32_t s = vars.samplesPerPixel;
    return vars.bitsPerSample == 8 &&
           ((vars.photometric == tpRgb && s == 3) || (vars.photometric == tpSeparated && s >= 4));
}

std::vector<uint8_t> ReadTiffPiece(const TTiffSource& source, int64_t offset, int64_t size) {
    TBoundedReader reader(source.stream);
    const int64_t position = source.base + offset;
    // A negative offset or size gives an empty piece.
    if (offset < 0 || size < 0) return {};
    reader.Seek(position);
    // Seek clamps to the end, so an offset past the stream gives a different position and an empty
    // piece.
    if (reader.Position() != position) return {};
    // A size of 0 reads everything up to the end. Otherwise the read stops at the end and may
    // return fewer bytes than asked.
    return reader.ReadBytes(size > 0 ? size : reader.Remaining());
}

void ReadTiffStrips(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                    TProgressRec& progress) {
    // A page with one sample is read as chunky even when it is marked planar.
    if (vars.planarConfiguration == 2 && vars.samplesPerPixel > 1) {
        ReadPlanarStrips(source, vars, bitmap, progress);
    } else {
        ReadChunkyStrips(source, vars, bitmap, progress);
    }
}

bool ReadTiffTiles(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                   TProgressRec& progress, int64_t firstTile, bool onlyOne) {
    const TIEPixelFormat format = bitmap.PixelFormat();
    // Planar tiled pages and unlisted buffer formats return false and nothing is read.
    if (vars.planarConfiguration == 2 && vars.samplesPerPixel > 1) return false;
    if (format != ie24RGB && format != ie1g && format != ie8g && format != ie8p &&
        format != ieGray16) {
        return false;
    }
    const int64_t tileWidth = vars.tileWidth;
    const int64_t tileLength = vars.tileLength;
    // With a 100-pixel-wide picture, tiles up to 65636 wide are accepted.
    if (tileWidth <= 0 || tileLength <= 0 || tileWidth > bitmap.Width() + kTileOverhang ||
        tileLength > bitmap.Height() + kTileOverhang) {
        return false;
    }
    // Pages that keep their tile arrays under the strip tags.
    const bool stripTags = vars.tileOffsets.empty();
    const auto& offsets = stripTags ? vars.stripOffsets : vars.tileOffsets;
    const auto& counts = stripTags ? vars.stripByteCounts : vars.tileByteCounts;
    int64_t x = 0;
    int64_t y = 0;
    // x and y start at 0 whatever firstTile is, so the first tile read lands at the top left. With
    // onlyOne set, that is the only tile read. A negative firstTile counts as 0.
    for (size_t i = static_cast<size_t>(std::max<int64_t>(firstTile, 0)); i < offsets.size(); ++i) {
        if (y >= bitmap.Height() || progress.IsAborting()) break;
        const std::vector<uint8_t> data = ReadTiffPiece(source, offsets[i], CountAt(counts, i));
        const std::span<const uint8_t> planes[] = {data};
        // Each tile is handed over at full size, tileLength rows by tileWidth columns, even at the
        // picture's edges.
        ConvertTiffRows(vars, bitmap, y, x, progress, tileLength, tileWidth, planes);
        if (onlyOne) break;
        // Tiles run left to right, then down. With width 300 and tileWidth 128, x goes 0, 128,
        // 256; at 384 it returns to 0 and y moves down by tileLength.
        x += tileWidth;
        if (x >= vars.imageWidth) {
            x = 0;
            y += tileLength;
        }
    }
    // True even when the loop ended early on abort or on missing data.
    return true;
}

}  // namespace velkaro
