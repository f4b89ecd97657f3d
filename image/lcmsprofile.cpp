/*
 * Writes a Little CMS profile out as ICC bytes: cmsSaveProfileToMem is first asked for the size
 * with a null buffer, then fills a vector of that size.
 */
#include "image/lcmsprofile.h"

namespace velkaro {

std::vector<uint8_t> IccBytesOf(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    if (profile == nullptr || !cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return {};
    bytes.resize(size);
    return bytes;
}

}  // namespace velkaro
