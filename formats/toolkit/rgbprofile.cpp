/*
 * Builds an RGB ICC profile with Little CMS from four chromaticities and one transfer curve shared
 * by all three channels, names it and returns its bytes. Library objects sit in unique_ptrs whose
 * deleters call the matching Little CMS free functions, so every early return releases them. Any
 * failure gives an empty vector.
 */
#include "formats/toolkit/rgbprofile.h"

#include <lcms2.h>

#include <array>
#include <memory>

#include "image/lcmsprofile.h"

namespace velkaro {
namespace {

struct TCurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};
struct TMluFreer {
    void operator()(cmsMLU* text) const { cmsMLUfree(text); }
};

std::unique_ptr<cmsToneCurve, TCurveFreer> CurveOf(TTransferCurve curve) {
    switch (curve) {
        case TTransferCurve::Srgb: {
            // IEC 61966-2-1: Y = ((X + 0.055) / 1.055)^2.4 above 0.04045, X / 12.92 below.
            const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
            return std::unique_ptr<cmsToneCurve, TCurveFreer>(
                cmsBuildParametricToneCurve(nullptr, 4, srgb));
        }
        case TTransferCurve::Gamma22:
            return std::unique_ptr<cmsToneCurve, TCurveFreer>(cmsBuildGamma(nullptr, 2.2));
        case TTransferCurve::Gamma28:
            return std::unique_ptr<cmsToneCurve, TCurveFreer>(cmsBuildGamma(nullptr, 2.8));
        case TTransferCurve::Linear:
            return std::unique_ptr<cmsToneCurve, TCurveFreer>(cmsBuildGamma(nullptr, 1.0));
    }
    // Reached only for a value outside the enum; RgbProfile then returns empty.
    return nullptr;
}

bool Plausible(const TChromaticity& c) {
    // y must be above 0 because xyY is turned into XYZ by dividing by y; (0.64, 0.33) passes,
    // (0.7, 0.4) fails as x + y exceeds 1.
    return c.x >= 0 && c.y > 0 && c.x + c.y <= 1;
}

}  // namespace

std::vector<uint8_t> RgbProfile(const TRgbPrimaries& primaries, TTransferCurve curve,
                                const std::string& description) {
    for (const TChromaticity& c : {primaries.red, primaries.green, primaries.blue, primaries.white})
        if (!Plausible(c)) return {};
    // Only x and y come from the primaries; each point gets a luminance of 1.
    const cmsCIExyY white{primaries.white.x, primaries.white.y, 1.0};
    const cmsCIExyYTRIPLE triple{{primaries.red.x, primaries.red.y, 1.0},
                                 {primaries.green.x, primaries.green.y, 1.0},
                                 {primaries.blue.x, primaries.blue.y, 1.0}};
    const auto tone = CurveOf(curve);
    if (!tone) return {};
    std::array<cmsToneCurve*, 3> curves{tone.get(), tone.get(), tone.get()};
    // Little CMS refuses primaries whose matrix cannot be inverted.
    const UniqueProfile profile(cmsCreateRGBProfile(&white, &triple, curves.data()));
    if (!profile) return {};
    // A one-entry text, set below to en-US, that becomes the profile's description tag.
    const std::unique_ptr<cmsMLU, TMluFreer> name(cmsMLUalloc(nullptr, 1));
    if (!name || !cmsMLUsetASCII(name.get(), "en", "US", description.c_str()) ||
        !cmsWriteTag(profile.get(), cmsSigProfileDescriptionTag, name.get())) {
        return {};
    }
    return IccBytesOf(profile.get());
}

}  // namespace velkaro
