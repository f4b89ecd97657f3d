#include "formats/heif/heifbrand.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

using TBrand = std::array<char, 4>;

constexpr TBrand kAvifBrands[] = {{'a', 'v', 'i', 'f'}, {'a', 'v', 'i', 's'}};
constexpr TBrand kHevcBrands[] = {
    {'h', 'e', 'i', 'c'}, {'h', 'e', 'i', 'x'}, {'h', 'e', 'v', 'c'}, {'h', 'e', 'v', 'x'}};
// Brands of any image or sequence coding: the compatible brands tell which.
constexpr TBrand kGenericBrands[] = {{'m', 'i', 'f', '1'}, {'m', 's', 'f', '1'}};

template <size_t N>
bool IsOneOf(const uint8_t* brand, const TBrand (&brands)[N]) {
    return std::any_of(std::begin(brands), std::end(brands),
                       [&](const TBrand& b) { return std::memcmp(brand, b.data(), 4) == 0; });
}

THeifFamily FamilyOfBrand(const uint8_t* brand) {
    if (IsOneOf(brand, kAvifBrands)) return THeifFamily::Avif;
    if (IsOneOf(brand, kHevcBrands)) return THeifFamily::Heif;
    return THeifFamily::None;
}

}  // namespace

// The box: size, "ftyp", the major brand, a minor version, then compatible brands to its end.
THeifFamily HeifFamilyOf(std::span<const uint8_t> head) {
    if (head.size() < 16 || std::memcmp(head.data() + 4, "ftyp", 4) != 0) return THeifFamily::None;
    const uint8_t* major = head.data() + 8;
    if (const THeifFamily family = FamilyOfBrand(major); family != THeifFamily::None) return family;
    const size_t boxEnd = std::min<size_t>(GetBE32(head.data()), head.size());
    bool hevc = false;
    for (size_t at = 16; at + 4 <= boxEnd; at += 4) {
        const THeifFamily family = FamilyOfBrand(head.data() + at);
        if (family == THeifFamily::Avif) return family;
        hevc = hevc || family == THeifFamily::Heif;
    }
    // A generic major brand alone still names a HEIF file.
    return hevc || IsOneOf(major, kGenericBrands) ? THeifFamily::Heif : THeifFamily::None;
}

}  // namespace velkaro
