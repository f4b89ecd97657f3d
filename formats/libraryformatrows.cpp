#include "formats/libraryformatrows.h"

#include "formats/filetypes.h"
#include "formats/heif/heif.h"
#include "formats/jxl/jxl.h"
#include "formats/webp/webp.h"

namespace velkaro {
namespace {

// libheif reads the boxes in small pieces: through the read buffer; WebP and JPEG XL files are
// taken in one read.
constexpr TFormatRow kRows[] = {
    {ioHEIF, "HEIF Image", "HEIC;HEIF;HIF", 0, IsHeifStream, ReadHeif, nullptr, true, nullptr,
     HeifInfoLines},
    {ioAVIF, "AV1 Image File", "AVIF", 0, IsAvifStream, ReadHeif, nullptr, true, nullptr,
     HeifInfoLines},
    {ioWEBP, "WebP", "WEBP", 0, IsWebpStream, ReadWebp, nullptr, false, nullptr, WebpInfoLines},
    {ioJXL, "JPEG XL", "JXL", 0, IsJxlStream, ReadJxl, nullptr, false, nullptr, JxlInfoLines},
};

}  // namespace

std::span<const TFormatRow> LibraryFormatRows() {
    return kRows;
}

}  // namespace velkaro
