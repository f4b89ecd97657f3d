/*
 * Chooses and applies the per-row conversion of TIFF samples into bitmap pixel formats.
 * TiffPixelFormat picks the buffer format for a page. KindOf maps photometric, samples, bits and
 * the chosen format to one TKind, or to None when that format cannot take the samples. Convert
 * switches on the kind fixed at construction. 16-bit samples are read with Get16 in the file's
 * byte order, and scratch_ is the intermediate buffer that RgbToBgr and ConvertCmyk resize and
 * fill from const methods.
 */
#include "formats/tiff/tiffsamples.h"

#include <algorithm>
#include <cstring>

#include "formats/ioparams.h"
#include "image/cielab.h"
#include "image/colorrow.h"

namespace velkaro {
namespace {

bool IsGrey(int32_t photometric) {
    return photometric == tpWhiteIsZero || photometric == tpBlackIsZero;
}

// Used after the floating-point colour arithmetic, which can leave the 0 to 255 range.
uint8_t ClampByte(int64_t value) {
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Files written by this program store 12-bit grey in 16-bit samples.
bool HasTwelveBitGrey(const TTiffVars& vars) {
    // Compares the first 15 characters of the Software tag; a match makes Grey16 shift by 4
    // instead of 8.
    return vars.software.compare(0, 15, "Look@Molli v1.1") == 0;
}

// Always little-endian, whatever the file's order, for the 16-bit buffer formats.
void PutLE16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

// Checks run in order. JPEG always gives 24-bit, and 1-bit non-palette data give ie1g even when
// native is false. Otherwise native false forces ie24RGB. For example, 16-bit grey gives ieGray16
// when native and ie24RGB when not. CMYK needs 8-bit samples with at least 4 per pixel, or 16-bit
// with exactly 4.
TIEPixelFormat TiffPixelFormat(const TTiffVars& vars, bool native) {
    const int32_t p = vars.photometric;
    const int32_t s = vars.samplesPerPixel;
    const int32_t b = vars.bitsPerSample;
    // The JPEG road decodes to B,G,R whatever the samples.
    if (vars.compression == tcJpeg) return ie24RGB;
    if (b == 1 && s == 1 && p != tpPalette) return ie1g;
    if (!native) return ie24RGB;
    if (b == 8 && s == 1 && p == tpPalette) return ie8p;
    if (b == 8 && s == 1 && IsGrey(p)) return ie8g;
    if (b == 16 && s == 1 && IsGrey(p)) return ieGray16;
    if (p == tpSeparated && ((b == 8 && s >= 4) || (b == 16 && s == 4))) return ieCMYK;
    if (b == 16 && s == 3 && p == tpRgb) return ieRGB48;
    return ie24RGB;
}

// JPEG's full-range coefficients. The cast truncates toward zero before clamping. For example, y
// 128, cb 128 and cr 255 give red 128 + 178 = 306, clamped to 255. Blue goes to bgr[0] and red to
// bgr[2].
void YCbCrToBgr(uint8_t y, uint8_t cb, uint8_t cr, uint8_t* bgr) {
    const double u = cb - 128.0;
    const double v = cr - 128.0;
    bgr[2] = ClampByte(static_cast<int64_t>(y + 1.402 * v));
    bgr[1] = ClampByte(static_cast<int64_t>(y - 0.34414 * u - 0.71414 * v));
    bgr[0] = ClampByte(static_cast<int64_t>(y + 1.772 * u));
}

// Several kinds need an ie24RGB buffer and give None otherwise. Rgb16, PaletteIndex, Grey8, Grey16
// and the CMYK kinds accept any format and branch on it inside Convert. Bilevel needs ie1g.
TTiffSampleConverter::TKind TTiffSampleConverter::KindOf(const TTiffVars& vars,
                                                         TIEPixelFormat format) {
    const int32_t p = vars.photometric;
    const int32_t s = vars.samplesPerPixel;
    const int32_t b = vars.bitsPerSample;
    const bool rgbBuffer = format == ie24RGB;
    if (b < 1) return TKind::None;
    if (p == tpRgb && b == 8 && (s == 3 || s == 4)) return rgbBuffer ? TKind::Rgb8 : TKind::None;
    if (p == tpRgb && b == 8 && s >= 5 && !vars.extraSamples.empty())
        return rgbBuffer ? TKind::RgbExtra8 : TKind::None;
    if (p == tpRgb && b == 16 && (s == 3 || s == 4)) return TKind::Rgb16;
    if (p == tpRgb && b == 16 && s == 1) return rgbBuffer ? TKind::Rgb555 : TKind::None;
    if (p == tpPalette && b <= 8 && s == 1) return TKind::PaletteIndex;
    if (p == tpPalette && b == 8 && s == 2) return rgbBuffer ? TKind::PaletteAlpha : TKind::None;
    if (IsGrey(p) && s == 1 && (b == 8 || b == 4 || b == 2 || b == 7)) return TKind::Grey8;
    if (IsGrey(p) && s == 2 && b == 8) return rgbBuffer ? TKind::GreyAlpha8 : TKind::None;
    if (IsGrey(p) && s == 1 && b == 16) return TKind::Grey16;
    if (IsGrey(p) && s == 1 && b == 1) return format == ie1g ? TKind::Bilevel : TKind::None;
    if (p == tpSeparated && b == 8 && s >= 4) return TKind::Cmyk8;
    if (p == tpSeparated && b == 16 && s == 4) return TKind::Cmyk16;
    if (p == tpCieLab && s == 3 && b == 8) return rgbBuffer ? TKind::Lab8 : TKind::None;
    if (p == tpYCbCr && s == 3 && b == 8 && vars.yCbCrSubSampling[0] == 2 &&
        vars.yCbCrSubSampling[1] == 1 && vars.compression != tcJpeg &&
        vars.compression != tcOldJpeg) {
        return rgbBuffer ? TKind::YCbCr8 : TKind::None;
    }
    return TKind::None;
}

TTiffSampleConverter::TTiffSampleConverter(const TTiffVars& vars, TIEPixelFormat format)
    : vars_(vars), format_(format), kind_(KindOf(vars, format)), palette_(vars.colorMap) {}

// When pixels carry more than three samples, the first three of each are gathered into scratch_ so
// that ConvertColorRow sees packed RGB.
void TTiffSampleConverter::RgbToBgr(const uint8_t* samples, int64_t step, int64_t width,
                                    uint8_t* target) const {
    const uint8_t* rgb = samples;
    if (step != 3) {
        // Samples after the third are dropped before the colour conversion.
        scratch_.resize(static_cast<size_t>(width * 3));
        for (int64_t x = 0; x < width; ++x) std::memcpy(&scratch_[x * 3], samples + x * step, 3);
        rgb = scratch_.data();
    }
    ConvertColorRow(rgb, crRGB, target, crBGR, static_cast<int32_t>(width), vars_.params);
}

void TTiffSampleConverter::ConvertRgb(const uint8_t* samples, int64_t width, uint8_t* target,
                                      uint8_t* alpha) const {
    const int32_t s = vars_.samplesPerPixel;
    // With four samples and an alpha row, the channels are swapped directly and the fourth sample
    // becomes alpha as stored. Otherwise alpha is left untouched.
    if (s == 4 && alpha != nullptr) {
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* p = samples + x * 4;
            target[x * 3] = p[2], target[x * 3 + 1] = p[1], target[x * 3 + 2] = p[0];
            alpha[x] = p[3];
        }
        return;
    }
    RgbToBgr(samples, s, width, target);
}

// Extra sample code 1 is associated alpha and code 2 is unassociated alpha. Only extras within
// samplesPerPixel are read, and a later alpha extra overwrites an earlier one.
void TTiffSampleConverter::ConvertRgbExtra(const uint8_t* samples, int64_t width, uint8_t* target,
                                           uint8_t* alpha) const {
    const int32_t s = vars_.samplesPerPixel;
    const auto& extras = vars_.extraSamples;
    const bool hasAlpha =
        std::any_of(extras.begin(), extras.end(), [](int32_t e) { return e == 1 || e == 2; });
    if (!hasAlpha || alpha == nullptr) {
        RgbToBgr(samples, s, width, target);
        return;
    }
    for (int64_t x = 0; x < width; ++x) {
        const uint8_t* p = samples + x * s;
        uint8_t* bgr = target + x * 3;
        bgr[0] = p[2], bgr[1] = p[1], bgr[2] = p[0];
        for (size_t e = 0; e < extras.size() && 3 + static_cast<int64_t>(e) < s; ++e) {
            const uint8_t value = p[3 + e];
            if (extras[e] == 1) {
                // Associated alpha: the colours were multiplied by it.
                const double factor = std::max(value / 255.0, 1.0 / 255.0);
                for (int c = 0; c < 3; ++c)
                    bgr[c] = ClampByte(static_cast<int64_t>(bgr[c] / factor));
                alpha[x] = value;
            } else if (extras[e] == 2) {
                alpha[x] = value;
            }
        }
    }
}

void TTiffSampleConverter::ConvertCmyk(const uint8_t* samples, int64_t width,
                                       uint8_t* target) const {
    const int32_t s = vars_.samplesPerPixel;
    const bool wide = vars_.bitsPerSample == 16;
    uint8_t* cmyk = target;
    if (format_ != ieCMYK) {
        scratch_.resize(static_cast<size_t>(width * 4));
        cmyk = scratch_.data();
    }
    for (int64_t x = 0; x < width; ++x) {
        for (int c = 0; c < 4; ++c) {
            const int64_t sample = x * s + c;
            // 16-bit samples keep their high byte, and every sample is inverted. For example,
            // 0x1234 becomes 0x12 and then 237. Samples past the fourth are skipped through the
            // stride s.
            const int value =
                wide ? Get16(samples + 2 * sample, vars_.order) >> 8 : samples[sample];
            cmyk[x * 4 + c] = static_cast<uint8_t>(255 - value);
        }
    }
    // Buffers other than ieCMYK receive the inverted values through scratch_ and a CMYK to BGR row
    // conversion.
    if (format_ != ieCMYK) {
        ConvertColorRow(cmyk, crCMYK, target, crBGR, static_cast<int32_t>(width), vars_.params);
    }
}

// Dispatches on kind_. Kind None leaves target and alpha untouched.
void TTiffSampleConverter::Convert(const uint8_t* samples, int64_t width, uint8_t* target,
                                   uint8_t* alpha) const {
    const bool whiteIsZero = vars_.photometric == tpWhiteIsZero;
    const int32_t s = vars_.samplesPerPixel;
    switch (kind_) {
        case TKind::None:
            return;
        case TKind::Rgb8:
            ConvertRgb(samples, width, target, alpha);
            return;
        case TKind::RgbExtra8:
            ConvertRgbExtra(samples, width, target, alpha);
            return;
        case TKind::Rgb16:
            for (int64_t x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c) {
                    const uint8_t* word = samples + 2 * (x * s + c);
                    // ieRGB48 gets little-endian words in R, G, B order. Otherwise the high byte
                    // of each word is kept (word[0] for big-endian files) and written in B, G, R
                    // order.
                    if (format_ == ieRGB48) {
                        PutLE16(target + 6 * x + 2 * c, Get16(word, vars_.order));
                    } else {
                        target[3 * x + 2 - c] = vars_.BigEndian() ? word[0] : word[1];
                    }
                }
            }
            return;
        case TKind::Rgb555:
            for (int64_t x = 0; x < width; ++x) {
                // Stored in the file's byte order like every 16-bit value.
                const uint16_t v = Get16(samples + 2 * x, vars_.order);
                // Five bits per channel with red highest, each scaled by 8, so 31 becomes 248.
                target[3 * x + 2] = static_cast<uint8_t>(((v >> 10) & 31) * 8);
                target[3 * x + 1] = static_cast<uint8_t>(((v >> 5) & 31) * 8);
                target[3 * x] = static_cast<uint8_t>((v & 31) * 8);
            }
            return;
        case TKind::PaletteIndex:
            if (format_ == ie8p) {
                std::memcpy(target, samples, static_cast<size_t>(width));
            } else {
                palette_.ExpandRow({samples, static_cast<size_t>(width)},
                                   {target, static_cast<size_t>(width * 3)});
            }
            return;
        case TKind::PaletteAlpha:
            for (int64_t x = 0; x < width; ++x) {
                const TRGB& colour = palette_[samples[2 * x]];
                target[3 * x] = colour.b, target[3 * x + 1] = colour.g,
                           target[3 * x + 2] = colour.r;
                if (alpha) alpha[x] = samples[2 * x + 1];
            }
            return;
        case TKind::Grey8:
        case TKind::GreyAlpha8:
            // Samples narrower than a byte were already unpacked and scaled by the row decoder.
            // Only every s-th byte is grey, and for GreyAlpha8 the odd bytes hold alpha.
            for (int64_t x = 0; x < width; ++x) {
                const uint8_t value = samples[x * s];
                const uint8_t grey = whiteIsZero ? static_cast<uint8_t>(255 - value) : value;
                if (format_ == ie8g) {
                    target[x] = grey;
                } else {
                    target[3 * x] = target[3 * x + 1] = target[3 * x + 2] = grey;
                }
                if (kind_ == TKind::GreyAlpha8 && alpha) alpha[x] = samples[x * 2 + 1];
            }
            return;
        case TKind::Grey16: {
            // 12-bit values shift by 4, so 4095 becomes 255. ClampByte holds anything wider at
            // 255.
            const int shift = HasTwelveBitGrey(vars_) ? 4 : 8;
            for (int64_t x = 0; x < width; ++x) {
                const uint16_t stored = Get16(samples + 2 * x, vars_.order);
                const uint16_t value = whiteIsZero ? static_cast<uint16_t>(65535 - stored) : stored;
                if (format_ == ieGray16) {
                    PutLE16(target + 2 * x, value);
                } else {
                    target[3 * x] = target[3 * x + 1] = target[3 * x + 2] =
                        ClampByte(value >> shift);
                }
            }
            return;
        }
        case TKind::Bilevel: {
            // Fax decoders deliver white as 1; plain samples mean white as 1 only for
            // BlackIsZero.
            const bool invert = whiteIsZero != vars_.IsCcitt();
            const int64_t bytes = (width + 7) / 8;
            for (int64_t i = 0; i < bytes; ++i)
                target[i] = invert ? static_cast<uint8_t>(~samples[i]) : samples[i];
            return;
        }
        case TKind::Cmyk8:
        case TKind::Cmyk16:
            ConvertCmyk(samples, width, target);
            return;
        case TKind::Lab8:
            LabToBgrRow(samples, target, static_cast<int32_t>(width));
            return;
        case TKind::YCbCr8:
            for (int64_t x = 0; x < width; ++x) {
                // Pixel x reads the 4-byte unit at x / 2, which holds Y0, Y1, Cb and Cr, and x % 2
                // picks its luma. For example, x = 5 uses the unit at byte 8 and its Y1.
                const uint8_t* unit = samples + 4 * (x / 2);
                YCbCrToBgr(unit[x % 2], unit[2], unit[3], target + 3 * x);
            }
            return;
    }
}

}  // namespace velkaro
