// libFuzzer entry for the anymap and wireless-bitmap readers: any input ends with a picture or
// with Aborting set, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ioparams.h"
#include "formats/pnm/pnm.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader and NativePixelFormat; the rest is the file.
    const uint8_t options = data[0];
    const auto read = (options & 1) != 0 ? ReadWbmp : ReadPxm;
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));

    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (options & 2) != 0;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions header;
    header.headerOnly = true;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, header);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    TIEReadOptions full;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, full);
    return 0;
}
