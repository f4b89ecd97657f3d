// libFuzzer entry for the Photoshop reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/psd/psd.h"
#include "fuzz/read_twice.h"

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
    TPsdReadOptions options;
    options.ignoreAlpha = (choice & 2) != 0;
    options.nativePixelFormat = (choice & 4) != 0;
    ReadHeaderThenWhole(ReadPsd, stream, bitmap, params, options);
    return 0;
}
