// The rows of the format table for formats read through their own libraries (HEIF, AVIF, WebP,
// JPEG XL). libraryformatrows.cpp has them where the build links those libraries;
// libraryformatrows_none.cpp, for a build without them, has none.
#pragma once

#include <span>

#include "formats/formattable.h"

namespace velkaro {

std::span<const TFormatRow> LibraryFormatRows();

}  // namespace velkaro
