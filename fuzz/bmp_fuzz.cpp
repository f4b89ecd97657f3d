// libFuzzer entry for the BMP reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/bmp/bmp.h"
#include "formats/ioparams.h"
#include "image/iemask.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader's options; the rest is the file.
    const uint8_t options = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));
    const bool noFileHeader = (options & 1) != 0;
    const bool ignoreAlpha = (options & 2) != 0;
    const int64_t dataLength = (options & 4) != 0 ? static_cast<int64_t>(size - 1) : 0;

    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (options & 8) != 0;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    stream.SetPosition(0);
    ReadBmp(stream, bitmap, dataLength, ignoreAlpha, mask, noFileHeader, true, progress, params);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    ReadBmp(stream, bitmap, dataLength, ignoreAlpha, mask, noFileHeader, false, progress, params);
    if (mask) mask->CopyToAlphaChannel(bitmap);
    return 0;
}
