// libFuzzer entry for the JPEG reader with its metadata (IPTC, EXIF, XMP, ICC): any input ends
// with a picture or with Aborting set, and a picture that loads is written again with its
// metadata rebuilt, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/jpeg/jpeg.h"
#include "fuzz/checked_row_stream.h"
#include "fuzz/jpeg_copy.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetApplyOrientation((size & 1) != 0);
    // The read may also stream its rows (the reader declines when it turns the picture), with
    // CMYK either converted or left as inks.
    TCheckedRowStream rows((size & 4) != 0);
    TJpegReadOptions options;
    if ((size & 2) != 0) options.rowStream = &rows;
    if (ReadHeaderThenWhole(ReadJpeg, stream, bitmap, params, options) && !bitmap.IsEmpty()) {
        SaveJpegCopy(bitmap, params);
    }
    return 0;
}
