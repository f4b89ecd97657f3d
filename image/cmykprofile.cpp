/*
 * Opens the CMYK profile from a fixed path and pairs it with a built-in sRGB profile into one
 * perceptual transform, in either direction.
 */
#include "image/cmykprofile.h"

#include "image/lcmsprofile.h"

namespace velkaro {

namespace {

// Debian installs its default CMYK profile here (package libgs-common).
constexpr const char* kCmykProfilePath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

}  // namespace

UniqueTransform CreateCmykTransform(CmykDirection direction, cmsUInt32Number inputFormat,
                                    cmsUInt32Number outputFormat, cmsUInt32Number extraFlags) {
    const UniqueProfile cmyk(cmsOpenProfileFromFile(kCmykProfilePath, "r"));
    // A missing file and a profile whose colour space is not CMYK both give null.
    if (!cmyk || cmsGetColorSpace(cmyk.get()) != cmsSigCmykData) return nullptr;
    const UniqueProfile srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    const bool toSrgb = direction == CmykDirection::ToSrgb;
    // The direction only chooses which profile is the source. The formats pass through unchanged,
    // and cmsFLAGS_NOCACHE is always added to the caller's flags.
    return UniqueTransform(cmsCreateTransform(toSrgb ? cmyk.get() : srgb.get(), inputFormat,
                                              toSrgb ? srgb.get() : cmyk.get(), outputFormat,
                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | extraFlags));
}

}  // namespace velkaro
