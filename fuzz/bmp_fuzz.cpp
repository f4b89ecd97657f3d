// libFuzzer entry for the BMP reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/bmp/bmp.h"
#include "formats/ioparams.h"
#include "formats/toolkit/iemask.h"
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
    TBmpReadOptions read;
    read.dataLength = dataLength;
    read.ignoreAlpha = ignoreAlpha;
    read.noFileHeader = noFileHeader;
    read.headerOnly = true;
    stream.SetPosition(0);
    ReadBmp(stream, bitmap, params, progress, read);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    read.headerOnly = false;
    ReadBmp(stream, bitmap, params, progress, read);
    if (read.alphaMask) read.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
