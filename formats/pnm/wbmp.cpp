// The wireless-bitmap reader: four variable-length integers, then packed rows.
#include "formats/ioparams.h"
#include "formats/pnm/pnm.h"
#include "formats/pnm/pxmraster.h"
#include "formats/toolkit/sizelimit.h"

namespace velkaro {
namespace {

// One to four bytes of 7 bits each, most significant first; a clear high bit ends it.
int64_t ReadWbmpInteger(TBoundedReader& reader) {
    int64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = reader.U8();
        value = value * 128 + (byte & 127);
        if ((byte & 128) == 0) break;
    }
    return value;
}

}  // namespace

void ReadWbmp(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
              TIEReadOptions& options) {
    TBoundedReader reader(stream);
    const int64_t type = ReadWbmpInteger(reader);
    const int64_t fixedHeader = ReadWbmpInteger(reader);
    const int64_t width = ReadWbmpInteger(reader);
    const int64_t height = ReadWbmpInteger(reader);
    if (type != 0 || fixedHeader != 0 || width == 0 || height == 0) {
        progress.Fail(TLoadFailureKind::DamagedData, "not a wireless bitmap header");
        return;
    }
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    params.Width = params.StoredWidth = static_cast<int32_t>(width);
    params.Height = params.StoredHeight = static_cast<int32_t>(height);
    params.SetDpiX(DefaultDpiX);
    params.SetDpiY(DefaultDpiY);
    params.FreePalette();
    if (options.headerOnly) return;

    if (!AdmitPictureSize(progress, width, height, reader.Remaining(), 8) ||
        !bitmap.Allocate(params.Width, params.Height, ie1g)) {
        progress.Fail();
        return;
    }
    TRowSink sink(bitmap, TRowOrder::TopDown, progress);
    DecodePackedBits(reader, sink, false);  // 1 is white, as in the buffer
    bitmap.ReleaseRows();
}

}  // namespace velkaro
