/*
 * Builds and inspects the stored ICC bytes through Little CMS. LoadSRGB serializes a newly created
 * sRGB profile into raw_, and Description reopens raw_ as a profile to read its description tag.
 */
#include "formats/iccprofile.h"

#include <new>
#include <string>
#include <utility>

#include "image/lcmsprofile.h"

namespace velkaro {

void TIEICC::LoadSRGB() {
    const UniqueProfile profile(cmsCreate_sRGBProfile());
    std::vector<uint8_t> bytes = IccBytesOf(profile.get());
    // Empty serialized bytes are reported as std::bad_alloc, and raw_ then keeps its previous
    // content.
    if (bytes.empty()) throw std::bad_alloc();
    raw_ = std::move(bytes);
}

std::string TIEICC::Description() const {
    if (raw_.empty()) return {};
    const UniqueProfile profile(
        cmsOpenProfileFromMem(raw_.data(), static_cast<cmsUInt32Number>(raw_.size())));
    if (!profile) return {};
    char text[256] = {};
    if (cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", text, sizeof text) ==
        0) {
        return {};
    }
    return text;
}

}  // namespace velkaro
