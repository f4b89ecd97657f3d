// libFuzzer entry for the icon and cursor readers: any input ends with a picture or with
// Aborting set, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/ico/ico.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader (bit 0), the mask (bit 1), the background (bit 2) and the
    // entry (bits 4 to 7); the rest is the file.
    const uint8_t choice = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.IconIndex = params.CursorIndex = choice >> 4;
    if ((choice & 4) != 0) params.IconBackground = params.CursorBackground = kBlackRGB;
    TIEReadOptions options;
    options.ignoreAlpha = (choice & 2) != 0;
    ReadHeaderThenWhole((choice & 1) != 0 ? ReadCur : ReadIco, stream, bitmap, params, options);
    return 0;
}
