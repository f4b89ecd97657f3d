// The brands of a HEIF file's file-type box: which family of the format it belongs to.
#pragma once

#include <cstdint>
#include <span>

namespace velkaro {

enum class THeifFamily {
    None,  // no file-type box, or brands of neither family
    Heif,  // HEVC-coded pictures, or the generic image brands
    Avif,  // AV1-coded pictures
};

// The family that the file's first bytes (a few dozen are enough) name.
THeifFamily HeifFamilyOf(std::span<const uint8_t> head);

}  // namespace velkaro
