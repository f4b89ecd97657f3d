// The readers of a page's pixel data, by layout: strips, tiles and the two JPEG roads.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/progress.h"
#include "formats/streams.h"
#include "formats/tiff/tiffvars.h"

namespace velkaro {

class TIEBitmap;

// Where the page's data live: the stream and the base its offsets count from.
struct TTiffSource {
    TStream& stream;
    int64_t base;
};

struct TTiffPageSize {
    int64_t width;
    int64_t height;
};

// `size` bytes at base + offset (0: up to the end of the stream), cut to what the stream holds.
std::vector<uint8_t> ReadTiffPiece(const TTiffSource& source, int64_t offset, int64_t size);

void ReadTiffStrips(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                    TProgressRec& progress);
// Separate planes are interleaved for 8-bit RGB and CMYK only; other planar pages stay blank.
bool DecodesPlanarStrips(const TTiffVars& vars);

// From tile `firstTile` on; with `onlyOne` that tile alone, placed at the buffer's corner.
// False when the page's layout is refused (separate planes, a buffer format tiles cannot
// fill, tiles far larger than the picture).
bool ReadTiffTiles(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                   TProgressRec& progress, int64_t firstTile, bool onlyOne);

// After the strips or tiles (not JPEG ones) were read into `bitmap`: when fewer rows came than
// `rowsExpected` (progress.val counts those that came), a warning says how much of the picture
// is black and why: a file that ends inside the page's directory (`directoryCut`) or data, a
// layout this reader does not decode, or damaged data.
void SayMissingTiffRows(const TTiffSource& source, const TTiffVars& vars, const TIEBitmap& bitmap,
                        const TProgressRec& progress, int64_t rowsExpected, bool directoryCut);

// JPEG-compressed strips or tiles, each decoded by the JPEG reader and copied into place.
void ReadTiffJpegPieces(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                        TProgressRec& progress);

// An old-style JPEG page: the buffer is allocated here.
void ReadTiffOldJpeg(const TTiffSource& source, const TTiffVars& vars, TIEBitmap& bitmap,
                     TProgressRec& progress);
// The size the header of an old-style JPEG page's one stream declares; none for a page cut
// into strips or a stream that cannot be found or read.
std::optional<TTiffPageSize> OldJpegStreamSize(const TTiffSource& source, const TTiffVars& vars);

}  // namespace velkaro
