// The library's own loaders and savers, by file-type code. A code missing here has no
// built-in codec in this build; its registry entry then cannot be read or written.
#include "formats/bmp/bmp.h"
#include "formats/filetypes.h"
#include "formats/jpeg/jpeg.h"
#include "formats/png/png.h"
#include "formats/registry.h"

namespace velkaro {

namespace {

struct TCodecRow {
    int32_t fileType;
    TIEBuiltInCodec codec;
};

constexpr TCodecRow kCodecs[] = {
    {ioJPEG, {LoadJpegFromFile, LoadJpegFromStream, SaveJpegToStream}},
    {ioBMP, {LoadBmpFromFile, LoadBmpFromStream, nullptr}},
    {ioPNG, {LoadPngFromFile, LoadPngFromStream, nullptr}},
};

}  // namespace

TIEBuiltInCodec BuiltInCodec(int32_t fileType) {
    for (const TCodecRow& row : kCodecs) {
        if (row.fileType == fileType) return row.codec;
    }
    return {};
}

}  // namespace velkaro
