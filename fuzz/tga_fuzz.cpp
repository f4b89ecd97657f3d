// libFuzzer entry for the Targa reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ioparams.h"
#include "formats/tga/tga.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    stream.SetPosition(0);
    TIEReadOptions header;
    header.headerOnly = true;
    ReadTga(stream, bitmap, params, progress, header);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    TIEReadOptions full;
    full.ignoreAlpha = (size & 1) != 0;
    ReadTga(stream, bitmap, params, progress, full);
    if (full.alphaMask) full.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
