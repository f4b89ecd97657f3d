// libFuzzer entry for the icon and cursor readers: any input ends with a picture or with
// Aborting set, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "formats/ico/ico.h"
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
    // The first byte picks the reader (bit 0), the mask (bit 1), the background (bit 2) and the
    // entry (bits 4 to 7); the rest is the file.
    const uint8_t options = data[0];
    const auto read = (options & 1) != 0 ? ReadCur : ReadIco;
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));

    TIEBitmap bitmap;
    TIOParamsVals params;
    params.IconIndex = params.CursorIndex = options >> 4;
    if ((options & 4) != 0) params.IconBackground = params.CursorBackground = kBlackRGB;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    TIEReadOptions header;
    header.headerOnly = true;
    header.ignoreAlpha = true;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, header);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return 0;
    TIEReadOptions full;
    full.ignoreAlpha = (options & 2) != 0;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, full);
    if (full.alphaMask) full.alphaMask->CopyToAlphaChannel(bitmap);
    return 0;
}
