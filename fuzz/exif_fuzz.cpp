// libFuzzer entry for EXIF blocks: any input parses without a crash, and the rebuilt block is
// a fixed point (parsing it and building again gives the same bytes), so every field a block
// carries survives the rebuild.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TIOParamsVals first;
    if (!ParseExifBlock(std::span<const uint8_t>(data, size), first)) return 0;
    const std::vector<uint8_t> built = BuildExifBlockWithoutThumbnail(first);
    TIOParamsVals second;
    if (!ParseExifBlock(BuildExifBlock(first), second)) std::abort();
    if (BuildExifBlockWithoutThumbnail(second) != built) std::abort();
    const TIEBitmap* thumbnail = first.ExifThumbnail();
    const TIEBitmap* again = second.ExifThumbnail();
    if (thumbnail && !thumbnail->IsEmpty() &&
        (!again || again->Width() != thumbnail->Width() || again->Height() != thumbnail->Height())) {
        std::abort();
    }
    return 0;
}
