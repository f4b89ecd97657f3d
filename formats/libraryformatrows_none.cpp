// A build without the libraries of the HEIF, AVIF, WebP and JPEG XL formats: they have no rows.
#include "formats/libraryformatrows.h"

namespace velkaro {

std::span<const TFormatRow> LibraryFormatRows() {
    return {};
}

}  // namespace velkaro
