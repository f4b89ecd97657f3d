// The metadata a JPEG carries between reading and writing: IPTC, EXIF and XMP parsed from the
// kept markers after a read, and refreshed or rebuilt in the marker list before a write.
#pragma once

#include "base/progress.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// After a read: IptcInfo from the first APP13 that holds datasets, the EXIF fields and
// thumbnail from the first EXIF APP1 (its resolution replacing the JFIF density; `picture`
// turned upright when JpegApplyOrientation asks for it and there is one), XmpPacket from the
// first XMP APP1. A thumbnail left out for damage is said through `progress` when given.
void ReadJpegMetadata(TIEBitmap* picture, TIOParamsVals& params,
                      const TProgressRec* progress = nullptr);

// Sets the Photoshop resolution record inside the first APP13 entry to DpiX and DpiY (pixels
// per inch). The entry keeps its length; without such a record nothing changes.
void RefreshPhotoshopResolution(TIOParamsVals& params);

// Before a write: the APP13 resolution refreshed, the IPTC block rebuilt when the datasets
// changed (or when they come from another format), the EXIF and XMP blocks rebuilt from the
// fields. A block too long for a segment raises EIEJpegException ("Bogus marker length")
// with *progress.Aborting set.
void PrepareJpegMetadata(TIOParamsVals& params, TProgressRec& progress);

// The JPEG writer of the codec table: PrepareJpegMetadata, then WriteJpeg.
void SaveJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress);

}  // namespace velkaro
