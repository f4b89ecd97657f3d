// libFuzzer entry for the Targa reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/tga/tga.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    TIEBitmap bitmap;
    TIOParamsVals params;
    TIEReadOptions options;
    options.ignoreAlpha = (size & 1) != 0;
    ReadHeaderThenWhole(ReadTga, stream, bitmap, params, options);
    return 0;
}
