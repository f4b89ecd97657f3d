// libFuzzer entry for the PCX and DCX readers (an input starting with the DCX identifier goes
// to the DCX reader): any input ends with a picture or with Aborting set, never with a crash,
// a hang or a stray memory access.
#include <cstddef>
#include <cstdint>

#include "formats/pcx/pcx.h"
#include "formats/toolkit/endian.h"
#include "fuzz/read_twice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TMemoryStream stream;
    stream.Write(data, static_cast<int64_t>(size));
    const bool dcx = size >= 4 && GetLE32(data) == 987654321;
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.DcxImageIndex = static_cast<int32_t>(size % 5) - 1;  // -1 to 3
    const auto read = [dcx](TStream& file, TIEBitmap& picture, TIOParamsVals& record,
                            TProgressRec& progress, TPcxReadOptions& options) {
        if (dcx) {
            ReadDcx(file, picture, record, progress, options);
        } else {
            ReadPcx(file, picture, record, progress, options);
        }
    };
    TPcxReadOptions options;
    ReadHeaderThenWhole(read, stream, bitmap, params, options);
    return 0;
}
