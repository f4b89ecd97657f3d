/*
 * Tests RgbProfile, which builds an ICC profile from the xy chromaticities of three primaries and
 * a white point plus a chosen transfer curve. The built profile is opened with Little CMS, sRGB
 * colours are converted into it, and the results are compared with hand-worked values within one
 * step. The tests also check that the description is stored and that primaries which span no
 * colour space give an empty profile.
 */
#include "formats/toolkit/rgbprofile.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <array>
#include <cstdlib>

#include "formats/iccprofile.h"

namespace velkaro {
namespace {

// D65 white in CIE xy. Both primary sets share it, so they differ only in their primaries.
constexpr TChromaticity kD65{0.3127, 0.3290};
constexpr TRgbPrimaries kBt709{{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, kD65};
constexpr TRgbPrimaries kDisplayP3{{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, kD65};

// `rgb` in sRGB, as the profile's numbers.
std::array<uint8_t, 3> FromSrgb(const std::vector<uint8_t>& profile, std::array<uint8_t, 3> rgb) {
    // Both profiles are closed before returning; if the target profile fails to open, the result
    // stays all zeros and the EXPECT_NE reports the failure.
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE target =
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    EXPECT_NE(target, nullptr);
    std::array<uint8_t, 3> out{};
    if (target != nullptr) {
        // Relative colorimetric intent maps white to white, and both profiles use D65, so neutral
        // greys depend only on the curves.
        cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_8, target, TYPE_RGB_8,
                                                     INTENT_RELATIVE_COLORIMETRIC, 0);
        cmsDoTransform(transform, rgb.data(), out.data(), 1);
        cmsDeleteTransform(transform);
        cmsCloseProfile(target);
    }
    cmsCloseProfile(srgb);
    return out;
}

void ExpectNear(std::array<uint8_t, 3> got, std::array<uint8_t, 3> want) {
    // The uint8_t values are promoted to int, so the difference can be negative before abs. One
    // step out of 255 is allowed for rounding, and the streamed c names the failing channel.
    for (int c = 0; c < 3; ++c) EXPECT_LE(std::abs(got[c] - want[c]), 1) << c;
}

TEST(RgbProfile, DisplayP3HoldsSrgbRedWhereItsNumbersSayIt) {
    const std::vector<uint8_t> p3 = RgbProfile(kDisplayP3, TTransferCurve::Srgb, "Display P3");
    ASSERT_FALSE(p3.empty());
    TIEICC icc;
    icc.LoadFromBuffer(p3);
    EXPECT_EQ(icc.Description(), "Display P3");
    // sRGB's red is (0.9175, 0.2003, 0.1386) in Display P3.
    ExpectNear(FromSrgb(p3, {255, 0, 0}), {234, 51, 35});
    // The curve and the white are the same, so a grey keeps its numbers.
    ExpectNear(FromSrgb(p3, {128, 128, 128}), {128, 128, 128});
}

TEST(RgbProfile, CurvesAndPrimariesAreThoseAsked) {
    // sRGB's own primaries and curve: every colour stays.
    const std::vector<uint8_t> srgb = RgbProfile(kBt709, TTransferCurve::Srgb, "sRGB");
    // The profile should equal sRGB, so the colour keeps its numbers.
    ExpectNear(FromSrgb(srgb, {10, 128, 250}), {10, 128, 250});
    // Linear light: sRGB's middle grey (21.6 % of white) is 55 of 255.
    const std::vector<uint8_t> linear = RgbProfile(kBt709, TTransferCurve::Linear, "linear");
    ExpectNear(FromSrgb(linear, {128, 128, 128}), {55, 55, 55});
    // Gamma 2.8: 0.216 to the power 1 / 2.8 is 0.578 of white.
    const std::vector<uint8_t> gamma = RgbProfile(kBt709, TTransferCurve::Gamma28, "gamma");
    // 0.578 × 255 is about 147.
    ExpectNear(FromSrgb(gamma, {128, 128, 128}), {147, 147, 147});
}

TEST(RgbProfile, PrimariesThatMakeNoColourSpaceGiveNone) {
    // All three points lie on the line x = y, so they form no triangle.
    const TRgbPrimaries colinear{{0.2, 0.2}, {0.3, 0.3}, {0.4, 0.4}, kD65};
    EXPECT_TRUE(RgbProfile(colinear, TTransferCurve::Srgb, "x").empty());
    // x + y = 1.8 exceeds 1, which no real chromaticity can.
    const TRgbPrimaries offTheDiagram{{0.9, 0.9}, {0.3, 0.6}, {0.15, 0.06}, kD65};
    EXPECT_TRUE(RgbProfile(offTheDiagram, TTransferCurve::Srgb, "x").empty());
    // A white with y = 0 cannot be turned into XYZ, because that conversion divides by y.
    const TRgbPrimaries noWhite{{0.64, 0.33}, {0.3, 0.6}, {0.15, 0.06}, {0, 0}};
    EXPECT_TRUE(RgbProfile(noWhite, TTransferCurve::Srgb, "x").empty());
}

}  // namespace
}  // namespace velkaro
