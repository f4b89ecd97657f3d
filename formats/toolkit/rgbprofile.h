// ICC profiles for pictures that describe their colours by primaries and a transfer curve
// instead of carrying a profile (HEIF and AVIF files with a colour description box).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velkaro {

struct TChromaticity {
    double x = 0;
    double y = 0;
};

struct TRgbPrimaries {
    TChromaticity red, green, blue, white;
};

// How stored values map to light, as far as a profile can say it.
enum class TTransferCurve { Srgb, Gamma22, Gamma28, Linear };

// A matrix-and-curves RGB profile with `description` as its name; empty when the primaries
// make no colour space (colinear, or off the chromaticity diagram) or the profile cannot be
// written.
std::vector<uint8_t> RgbProfile(const TRgbPrimaries& primaries, TTransferCurve curve,
                                const std::string& description);

}  // namespace velkaro
