// HEIF pictures (HEIC photos coded with HEVC) and AVIF pictures (AV1) through libheif.
#pragma once

#include "base/progress.h"
#include "formats/infolines.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the primary picture of the HEIF or AVIF file at the stream's position, turned, mirrored
// and cropped as the file says (so the EXIF orientation is set to 1), as ie24RGB; deeper samples
// keep their high 8 bits. Alpha goes into options.alphaMask unless options.ignoreAlpha; a picture
// without sends its rows to options.rowStream when one is offered. The EXIF and XMP blocks and
// an ICC profile go into the record. Bad data and library errors set *progress.Aborting; nothing
// is raised.
void ReadHeif(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options);

// The file-type box at the stream's position names a HEIF brand (heic, heix, hevc, hevx, mif1,
// msf1) and no AVIF one; IsAvifStream: an AVIF brand (avif, avis). The position is kept.
bool IsHeifStream(TStream& stream);
bool IsAvifStream(TStream& stream);

// Codec (HEVC or AV1), bit depth, alpha and the colour profile's name.
TFormatDetails HeifInfoLines(const TIOParamsVals& params);

}  // namespace velkaro
