// libFuzzer entry for the anymap and wireless-bitmap readers: any input ends with a picture or
// with Aborting set, never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/pnm/pnm.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    if (size < 1) return 0;
    // The first byte picks the reader and NativePixelFormat; the rest is the file.
    const uint8_t choice = data[0];
    TMemoryStream stream;
    stream.Write(data + 1, static_cast<int64_t>(size - 1));
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = (choice & 2) != 0;
    TIEReadOptions options;
    ReadHeaderThenWhole((choice & 1) != 0 ? ReadWbmp : ReadPxm, stream, bitmap, params, options);
    return 0;
}
