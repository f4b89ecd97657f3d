// libFuzzer entry for the GIF reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/gif/gif.h"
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
    // The first byte picks the options and the frame; the rest is the file.
    const uint8_t options = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));

    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (options & 1) != 0;
    params.SetImageIndex((options >> 2) - 1);  // -1 (the last) up to 62
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions read;
    read.ignoreAlpha = (options & 2) != 0;
    read.headerOnly = true;
    stream.SetPosition(0);
    ReadGif(stream, bitmap, params, progress, read);
    const int64_t width = std::max<int64_t>(params.Width, params.GifScreenWidth);
    const int64_t height = std::max<int64_t>(params.Height, params.GifScreenHeight);
    if (aborting || width * height > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    read.headerOnly = false;
    ReadGif(stream, bitmap, params, progress, read);
    if (read.alphaMask) read.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
