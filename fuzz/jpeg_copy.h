// The last step of the fuzz targets whose pictures carry metadata: the picture saved as JPEG
// with what it brought (EXIF rebuilt, ICC chunks, XMP), as the pipeline saves it.
#pragma once

#include "base/errors.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpegmetadata.h"
#include "formats/streams.h"
#include "image/vazadirer.h"

namespace velkaro {

inline void SaveJpegCopy(TIEBitmap& bitmap, TIOParamsVals& params) {
    TMemoryStream copy;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    try {
        SaveJpeg(copy, bitmap, params, progress);
    } catch (const EVelkaroError&) {
        // A rebuilt block too long for its segment: the save fails with an error, as it should.
    }
}

}  // namespace velkaro
