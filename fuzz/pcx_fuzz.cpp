// libFuzzer entry for the PCX and DCX readers (an input starting with the DCX identifier goes
// to the DCX reader): any input ends with a picture or with Aborting set, never with a crash,
// a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ioparams.h"
#include "formats/pcx/pcx.h"
#include "formats/toolkit/endian.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 16;

void Read(velkaro::TStream& stream, velkaro::TIEBitmap& bitmap, velkaro::TIOParamsVals& params,
          velkaro::TProgressRec& progress, bool dcx, bool headerOnly) {
    using namespace velkaro;
    stream.SetPosition(0);
    if (dcx) {
        TIEReadOptions options;
        options.headerOnly = headerOnly;
        ReadDcx(stream, bitmap, params, progress, options);
    } else {
        TPcxReadOptions options;
        options.headerOnly = headerOnly;
        ReadPcx(stream, bitmap, params, progress, options);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    const bool dcx = size >= 4 && GetLE32(data) == 987654321;
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.DcxImageIndex = static_cast<int32_t>(size % 5) - 1;  // -1 to 3
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    Read(stream, bitmap, params, progress, dcx, true);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    Read(stream, bitmap, params, progress, dcx, false);
    return 0;
}
