// libFuzzer entry for the PNG reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ioparams.h"
#include "formats/png/png.h"
#include "fuzz/checked_row_stream.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    for (bool native : {false, true}) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.NativePixelFormat = native;
        bool aborting = false;
        TProgressRec progress;
        progress.Aborting = &aborting;
        stream.SetPosition(0);
        TIEReadOptions header;
        header.headerOnly = true;
        ReadPng(stream, bitmap, params, progress, header);
        if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
        stream.SetPosition(0);
        // The plain read may also stream its rows.
        TCheckedRowStream rows(false);
        TIEReadOptions full;
        if (!native && (size & 1) != 0) full.rowStream = &rows;
        ReadPng(stream, bitmap, params, progress, full);
    }
    return 0;
}
