/*
 * Converts rows of 3-byte pixels between CIELAB and sRGB in BGR order, relative to a D65 white. L*
 * 0..100 is stored as 0..255 and a*, b* as signed bytes. Lab to BGR inverts the f curve, maps XYZ
 * to linear RGB and gamma-encodes with rounding; BGR to Lab linearises through a table, normalises
 * XYZ by the white, applies f and truncates.
 */
#include "image/cielab.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace velkaro {

namespace {

// D65 reference white (Y is 1).
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

// Piecewise f curve: a cube root above kEpsilon, below it a line of slope kKappaSlope offset by
// kOffset.
constexpr double kEpsilon = 0.008856;
constexpr double kKappaSlope = 7.787;
constexpr double kOffset = 16.0 / 116.0;

double InverseF(double t) {
    const double cube = t * t * t;
    // The branch tests the cube against kEpsilon, so both pieces meet where the forward curve
    // switches.
    return cube > kEpsilon ? cube : (t - kOffset) / kKappaSlope;
}

double ForwardF(double t) {
    return t > kEpsilon ? std::cbrt(t) : kKappaSlope * t + kOffset;
}

uint8_t EncodeSrgb(double linear) {
    const double v =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
    // Values outside the gamut become negative or above 1 and are clamped to 0..255.
    return static_cast<uint8_t>(std::clamp(std::nearbyint(v * 255.0), 0.0, 255.0));
}

// Linear light of every 8-bit sRGB value, computed once instead of a pow per channel.
const std::array<double, 256>& LinearTable() {
    static const auto table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            t[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

// a* and b* beyond a signed byte (possible for extreme colours) are clamped, not wrapped.
uint8_t SignedByte(double v) {
    // For example 130.7 truncates to 130 and clamps to 127; -3.9 becomes -3, stored as 253.
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::trunc(v), -128.0, 127.0)));
}

}  // namespace

void LabToBgrRow(const uint8_t* lab, uint8_t* bgr, int32_t width) {
    for (int32_t i = 0; i < width; ++i, lab += 3, bgr += 3) {
        const double lightness = lab[0] * 100.0 / 255.0;
        const double fy = (lightness + 16.0) / 116.0;
        // For white (255, 0, 0): L* is 100, so fy, fx and fz are all 1 and XYZ is the white point;
        // red is then 3.2406*0.95047 - 1.5372 - 0.4986*1.08883, about 1.0, which encodes to 255.
        const double fx = fy + static_cast<int8_t>(lab[1]) / 500.0;
        const double fz = fy - static_cast<int8_t>(lab[2]) / 200.0;
        const double x = kWhiteX * InverseF(fx);
        const double y = InverseF(fy);
        const double z = kWhiteZ * InverseF(fz);
        bgr[2] = EncodeSrgb(3.2406 * x - 1.5372 * y - 0.4986 * z);
        bgr[1] = EncodeSrgb(-0.9689 * x + 1.8758 * y + 0.0415 * z);
        bgr[0] = EncodeSrgb(0.0557 * x - 0.2040 * y + 1.0570 * z);
    }
}

void BgrToLabRow(const uint8_t* bgr, uint8_t* lab, int32_t width) {
    const std::array<double, 256>& linear = LinearTable();
    for (int32_t i = 0; i < width; ++i, bgr += 3, lab += 3) {
        const double r = linear[bgr[2]];
        const double g = linear[bgr[1]];
        const double b = linear[bgr[0]];
        const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / kWhiteX;
        const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
        const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / kWhiteZ;
        const double fx = ForwardF(x);
        const double fy = ForwardF(y);
        const double fz = ForwardF(z);
        // Very dark colours use the linear form 903.3*y rather than the cube root.
        const double lightness = y > kEpsilon ? 116.0 * fy - 16.0 : 903.3 * y;
        // Stored on the same 0..255 scale the reader uses, so white stays white.
        lab[0] =
            static_cast<uint8_t>(std::clamp(std::trunc(lightness * 255.0 / 100.0), 0.0, 255.0));
        lab[1] = SignedByte(500.0 * (fx - fy));
        lab[2] = SignedByte(200.0 * (fy - fz));
    }
}

}  // namespace velkaro
