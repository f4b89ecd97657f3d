// libFuzzer entry for the Photoshop reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ioparams.h"
#include "formats/psd/psd.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace {

// Pictures above this many pixels are only read header-deep, to keep runs fast.
constexpr int64_t kMaxFuzzPixels = 1 << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The last byte (pixel data in a real file) picks the reader's options, so that fixture
    // files serve as seeds unchanged.
    const uint8_t choice = data[size - 1];
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetThumbnailOnly((choice & 1) != 0);
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    stream.SetPosition(0);
    TPsdReadOptions read;
    read.headerOnly = true;
    ReadPsd(stream, bitmap, params, progress, read);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    stream.SetPosition(0);
    read.headerOnly = false;
    read.ignoreAlpha = (choice & 2) != 0;
    read.nativePixelFormat = (choice & 4) != 0;
    ReadPsd(stream, bitmap, params, progress, read);
    if (read.alphaMask) read.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
