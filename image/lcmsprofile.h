// Little CMS profiles, held so that they are closed when they go, and written out as ICC bytes.
#pragma once

#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace velkaro {

struct TProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using UniqueProfile = std::unique_ptr<void, TProfileCloser>;

// The profile as the bytes of an ICC file; empty when Little CMS cannot write it.
std::vector<uint8_t> IccBytesOf(cmsHPROFILE profile);

}  // namespace velkaro
