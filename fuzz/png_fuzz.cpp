// libFuzzer entry for the PNG reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/png/png.h"
#include "fuzz/checked_row_stream.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    for (bool native : {false, true}) {
        TIEBitmap bitmap;
        TIOParamsVals params;
        params.NativePixelFormat = native;
        // The plain read may also stream its rows.
        TCheckedRowStream rows(false);
        TIEReadOptions options;
        if (!native && (size & 1) != 0) options.rowStream = &rows;
        ReadHeaderThenWhole(ReadPng, stream, bitmap, params, options);
    }
    return 0;
}
