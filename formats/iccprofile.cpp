#include "formats/iccprofile.h"

#include <lcms2.h>

#include <memory>
#include <new>
#include <string>

namespace velkaro {

namespace {
struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
}  // namespace

void TIEICC::LoadSRGB() {
    const std::unique_ptr<void, TProfileCloser> profile(cmsCreate_sRGBProfile());
    cmsUInt32Number size = 0;
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        throw std::bad_alloc();
    }
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) throw std::bad_alloc();
    bytes.resize(size);
    raw_ = std::move(bytes);
}

std::string TIEICC::Description() const {
    if (raw_.empty()) return {};
    const std::unique_ptr<void, TProfileCloser> profile(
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
