// The library's own loaders and savers, by file-type code. A code missing here has no
// built-in codec in this build; its registry entry then cannot be read or written.
#include "formats/filetypes.h"
#include "formats/registry.h"

namespace velkaro {

namespace {

struct TCodecRow {
    int32_t fileType;
    TIEBuiltInCodec codec;
};

constexpr TCodecRow kCodecs[] = {
    {ioNone, {}},  // placeholder row so that the table is never empty
};

}  // namespace

TIEBuiltInCodec BuiltInCodec(int32_t fileType) {
    for (const TCodecRow& row : kCodecs) {
        if (row.fileType == fileType && fileType != ioNone) return row.codec;
    }
    return {};
}

}  // namespace velkaro
