// libFuzzer entry for the BMP reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/bmp/bmp.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader's options; the rest is the file.
    const uint8_t choice = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (choice & 8) != 0;
    TBmpReadOptions options;
    options.noFileHeader = (choice & 1) != 0;
    options.ignoreAlpha = (choice & 2) != 0;
    options.dataLength = (choice & 4) != 0 ? static_cast<int64_t>(size - 1) : 0;
    ReadHeaderThenWhole(ReadBmp, stream, bitmap, params, options);
    return 0;
}
