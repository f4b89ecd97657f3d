// libFuzzer entry for the JPEG reader with its metadata (IPTC, EXIF, XMP, ICC): any input ends
// with a picture or with Aborting set, and a picture that loads is written again with its
// metadata rebuilt, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "base/errors.h"
#include "formats/ioparams.h"
#include "formats/jpeg/jpeg.h"
#include "formats/jpeg/jpegmetadata.h"
#include "fuzz/checked_row_stream.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetApplyOrientation((size & 1) != 0);
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    stream.SetPosition(0);
    TJpegReadOptions header;
    header.headerOnly = true;
    ReadJpeg(stream, bitmap, params, progress, header);
    if (aborting || int64_t{params.StoredWidth} * params.StoredHeight > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    // The read may also stream its rows (the reader declines when it turns the picture), with
    // CMYK either converted or left as inks.
    TCheckedRowStream rows((size & 4) != 0);
    TJpegReadOptions full;
    if ((size & 2) != 0) full.rowStream = &rows;
    ReadJpeg(stream, bitmap, params, progress, full);
    if (aborting || bitmap.IsEmpty()) return 0;
    TMemoryStream copy;
    try {
        SaveJpeg(copy, bitmap, params, progress);
    } catch (const EVelkaroError&) {
        // A rebuilt block too long for its segment: the save fails with an error, as it should.
    }
    return 0;
}
