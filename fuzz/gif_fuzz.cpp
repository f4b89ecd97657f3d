// libFuzzer entry for the GIF reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/gif/gif.h"
#include "formats/ioparams.h"
#include "formats/toolkit/iemask.h"
#include "fuzz/read_twice.h"
#include "image/vazadirer.h"

namespace {

using namespace velkaro;

// Files whose frames and screen add up to more than kMaxFuzzPixels, or that ask for a frame
// after this many, are only read header-deep.
constexpr int32_t kMaxFuzzFrames = 16;

void Read(TMemoryStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool& aborting,
          TIEReadOptions& options) {
    aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    stream.SetPosition(0);
    ReadGif(stream, bitmap, params, progress, options);
}

// The pixels a full read of frames 0..last will touch at most: every frame's, and the screen
// as large as the largest of them.
bool SmallEnough(TMemoryStream& stream, int32_t last, bool native) {
    int64_t pixels = 0, width = 0, height = 0;
    for (int32_t i = 0; i <= last; ++i) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.NativePixelFormat = native;
        params.SetImageIndex(i);
        TIEReadOptions options;
        options.headerOnly = true;
        bool aborting = false;
        Read(stream, bitmap, params, aborting, options);
        if (aborting) return false;
        pixels += int64_t{params.Width} * params.Height;
        width = std::max<int64_t>({width, params.Width, params.GifScreenWidth});
        height = std::max<int64_t>({height, params.Height, params.GifScreenHeight});
    }
    return pixels + width * height <= kMaxFuzzPixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the options and the frame; the rest is the file.
    const uint8_t choice = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));
    const bool native = (choice & 1) != 0;
    const int32_t index = (choice >> 2) - 1;  // -1 (the last) up to 62

    TIEBitmap bitmap;
    TIOParamsVals params;
    TIEReadOptions options;
    options.headerOnly = true;
    bool aborting = false;
    Read(stream, bitmap, params, aborting, options);
    const int32_t count = params.ImageCount();
    const int32_t last = index < 0 || index >= count ? count - 1 : index;
    if (aborting || last >= kMaxFuzzFrames || !SmallEnough(stream, last, native)) return 0;

    params.NativePixelFormat = native;
    params.SetImageIndex(index);
    options.headerOnly = false;
    options.ignoreAlpha = (choice & 2) != 0;
    Read(stream, bitmap, params, aborting, options);
    if (options.alphaMask) options.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
