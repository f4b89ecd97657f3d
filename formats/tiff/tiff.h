// TIFF reading: the container (pages, strips, tiles), its codecs and its sample layouts.
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

struct TTiffReadOptions : TIEReadOptions {
    // Offsets count from the stream's position at entry (where the header starts); when
    // false, from position 0.
    bool relativeBase = true;
    // For the thumbnail directory of an EXIF block: a page without a size is read, a page
    // larger than 400 pixels fails, and the buffer starts black.
    bool thumbnail = false;
};

// Reads page params.TiffIfdIndex (sub-page TiffSubIfdIndex, tile TiffTileIndex when set) into
// `bitmap` and its tags into `params`; ImageCount gets the number of pages. Unless
// options.ignoreAlpha, a page with alpha hands it over in options.alphaMask. Bad data set
// *progress.Aborting and raise nothing, except a deflate error (EZDecompressionError).
void ReadTiff(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TTiffReadOptions& options);

// ReadTiff over a TIFF structure held in memory (the body of an EXIF block after "Exif\0\0"),
// offsets counting from its first byte.
void ReadTiffBlock(std::span<const uint8_t> block, TIEBitmap& bitmap, TIOParamsVals& params,
                   TProgressRec& progress, TTiffReadOptions& options);

// The stream (from its position) starts with a TIFF header whose first directory holds a
// width and a height. The position is restored.
bool IsTiffStream(TStream& stream);

// The TIFF structure is a camera's raw file rather than a picture for this reader. The
// position is restored.
bool IsCameraRawTiff(TStream& stream);

// The fields of the format that `velkaro info` shows.
TFormatDetails TiffDetails(const TIOParamsVals& params);

}  // namespace velkaro
