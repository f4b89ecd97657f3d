// The tags of a TIFF page: into the decoding state, and into the parameter record.
#pragma once

#include "formats/tiff/tiffdirectory.h"
#include "formats/tiff/tiffvars.h"

namespace velkaro {

class TIOParamsVals;

// Tag numbers the reader looks at beyond the page's own.
inline constexpr uint16_t kTagSubIfds = 330;
inline constexpr uint16_t kTagExifIfd = 34665;
inline constexpr uint16_t kTagGpsIfd = 34853;

// Reads the tags that steer decoding. False when the BitsPerSample values disagree.
bool ReadTiffVars(const TTiffDirectory& directory, TTiffVars& vars);

// Writes the page's fields, resolution, palette and metadata blocks into the record.
void WriteTiffParams(const TTiffDirectory& directory, const TTiffVars& vars, TIOParamsVals& params);

// The record's TiffCompression code of a Compression tag value.
uint8_t TiffCompressionCode(int32_t compression, int64_t t4Options);

}  // namespace velkaro
