// The common entry of the fuzz targets of readers built on a format's own library (HEIF, WebP,
// JPEG XL): header-deep, then whole, rows streamed or not, alpha kept or not; a picture that
// loads is saved as JPEG with the metadata it brought (EXIF rebuilt, ICC chunks, XMP).
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/checked_row_stream.h"
#include "fuzz/jpeg_copy.h"
#include "fuzz/read_twice.h"

namespace velkaro {

template <class Reader>
void FuzzLibraryReader(Reader read, const uint8_t* data, size_t size) {
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    TCheckedRowStream rows(false);
    TIEReadOptions options;
    options.ignoreAlpha = (size & 1) != 0;
    if ((size & 2) != 0) options.rowStream = &rows;
    if (ReadHeaderThenWhole(read, stream, bitmap, params, options) && !bitmap.IsEmpty()) {
        SaveJpegCopy(bitmap, params);
    }
}

}  // namespace velkaro
