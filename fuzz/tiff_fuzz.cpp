// libFuzzer entry for the TIFF reader: any input ends with a picture or with Aborting set (or
// the deflate error the reader raises), never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/errors.h"
#include "formats/ioparams.h"
#include "formats/tiff/tiff.h"
#include "formats/toolkit/iemask.h"
#include "fuzz/read_twice.h"
#include "image/vazadirer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader's options; the rest is the file.
    const uint8_t choice = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));

    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (choice & 1) != 0;
    params.SetApplyOrientation((choice & 2) != 0);
    params.SetImageIndex((choice >> 4) & 3);
    if (choice & 64) params.TiffSubIfdIndex = 0;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TTiffReadOptions read;
    read.ignoreAlpha = (choice & 4) != 0;
    read.thumbnail = (choice & 8) != 0;
    read.headerOnly = true;
    stream.SetPosition(0);
    ReadTiff(stream, bitmap, params, progress, read);
    if (int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    aborting = false;
    stream.SetPosition(0);
    read.headerOnly = false;
    try {
        ReadTiff(stream, bitmap, params, progress, read);
    } catch (const EZDecompressionError&) {
        return 0;
    }
    if (read.alphaMask) read.alphaMask->CopyToAlphaChannel(bitmap);
    IsTiffStream(stream);
    IsCameraRawTiff(stream);
    return 0;
}
