// The EXIF fields of the record from a TIFF structure's first directory and its EXIF and GPS
// directories (a TIFF file's own, or the one inside a JPEG's EXIF block).
#pragma once

#include "formats/tiff/tiffdirectory.h"

namespace velkaro {

class TIOParamsVals;

// Fields of IFD0 always; those of the EXIF and GPS directories when they are given (null when
// the page has none), absent tags giving 0 or empty there. HasExif is set with an EXIF
// directory.
void ReadTiffExifFields(const TTiffDirectory& ifd0, const TTiffDirectory* exif,
                        const TTiffDirectory* gps, TIOParamsVals& params);

}  // namespace velkaro
