/*
 * Implements the per-row pixel kernels and the table that picks one for a pair of formats. Each
 * kernel takes a source row, a target row and a width, and loops without checking formats.
 * kKernels, filled once at static initialisation, maps [from][to] to a kernel or null. Kernels
 * lead into and out of ie24RGB as B,G,R bytes, plus shortcuts between grey formats, from grey to
 * RGB48 and from grey sources to ie8p indexes. ConvertRow uses a direct kernel when one exists and
 * otherwise chains two through a temporary B,G,R row.
 */
#include "image/convert_rows.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/cielab.h"
#include "image/colorrow.h"
#include "image/convert.h"

namespace velkaro {

namespace {

// Rows are at least 4-byte aligned in every location, so 16-bit and float samples are
// read in place.
const uint16_t* Words(const uint8_t* row) {
    return reinterpret_cast<const uint16_t*>(row);
}
uint16_t* Words(uint8_t* row) {
    return reinterpret_cast<uint16_t*>(row);
}
const float* Floats(const uint8_t* row) {
    return reinterpret_cast<const float*>(row);
}
float* Floats(uint8_t* row) {
    return reinterpret_cast<float*>(row);
}

// Bits are packed most significant first, the layout PackBits writes: x = 10 reads bit 5 of byte
// 1.
bool Bit(const uint8_t* row, int32_t x) {
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// Float grey is meant to lie in 0..1; anything else (NaN included) is clamped.
double UnitClamp(float v) {
    // v > 0 is false for NaN and for negatives, both giving 0. Values above 1 are capped, so 1.5
    // becomes 1.0.
    return v > 0.0f ? std::min(static_cast<double>(v), 1.0) : 0.0;
}
uint8_t FloatTo8(float v) {
    // Truncates rather than rounds: 0.5 gives 127.5, stored as 127, and 1.0 gives 255.
    return static_cast<uint8_t>(UnitClamp(v) * 255.0);
}
uint16_t FloatTo16(float v) {
    return static_cast<uint16_t>(UnitClamp(v) * 65535.0);
}

// 16-bit grey of a colour: 8-bit channels widened by 257, 16-bit channels as they are.
constexpr uint32_t Grey16Sum(uint32_t r, uint32_t g, uint32_t b) {
    // Per-mille weights summing to 1000, so white stays white. 8-bit white gives 255000 * 257 /
    // 1000 = 65535, and 16-bit white gives 65535 * 1000 / 1000 = 65535. The largest intermediate,
    // 65535000, fits in 32 bits.
    return 212 * r + 713 * g + 75 * b;
}
double GreyUnit(double r, double g, double b) {
    // The weights sum to 1.0, so the result keeps the scale of its inputs and callers divide by
    // 255 or 65535.
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

// ---- to B,G,R ----

void Gray1ToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    // Each set bit becomes white (255) in all three channels, each clear bit black.
    for (int32_t x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = Bit(s, x) ? 255 : 0;
}
void Gray8ToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    for (int32_t x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
}
void Gray16ToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    // Only the high byte is kept: 0x1234 becomes 0x12.
    for (int32_t x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = static_cast<uint8_t>(v[x] >> 8);
}
void FloatToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    const float* v = Floats(s);
    for (int32_t x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = FloatTo8(v[x]);
}
void CmykToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    ConvertColorRow(s, crCMYK, d, crBGR, w);
}
void Rgb48ToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    // RGB48 stores red first, so the words are taken in reverse to write B,G,R, each cut to its
    // high byte.
    for (int32_t x = 0; x < w; ++x, v += 3, d += 3) {
        d[0] = static_cast<uint8_t>(v[2] >> 8);
        d[1] = static_cast<uint8_t>(v[1] >> 8);
        d[2] = static_cast<uint8_t>(v[0] >> 8);
    }
}
void LabToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    LabToBgrRow(s, d, w);
}
void Rgb32ToBgr(const uint8_t* s, uint8_t* d, int32_t w) {
    // The first three bytes are already in B,G,R order; the fourth byte of each 4-byte pixel is
    // dropped.
    for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
    }
}

// ---- from B,G,R ----

void BgrToGray8(const uint8_t* s, uint8_t* d, int32_t w) {
    // s[2] is red, the first argument of Grey8.
    for (int32_t x = 0; x < w; ++x, s += 3) d[x] = Grey8(s[2], s[1], s[0]);
}
void BgrToGray16(const uint8_t* s, uint8_t* d, int32_t w) {
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x, s += 3)
        out[x] = static_cast<uint16_t>(Grey16Sum(s[2], s[1], s[0]) * 257 / 1000);
}
void BgrToFloat(const uint8_t* s, uint8_t* d, int32_t w) {
    float* out = Floats(d);
    for (int32_t x = 0; x < w; ++x, s += 3)
        out[x] = static_cast<float>(GreyUnit(s[2], s[1], s[0]) / 255.0);
}
void BgrToRgb48(const uint8_t* s, uint8_t* d, int32_t w) {
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x, s += 3, out += 3) {
        // Multiplying by 257 repeats the byte in both halves (0x80 becomes 0x8080, 255 becomes
        // 65535), so a later >> 8 gives the byte back exactly.
        out[0] = static_cast<uint16_t>(s[2] * 257);
        out[1] = static_cast<uint16_t>(s[1] * 257);
        out[2] = static_cast<uint16_t>(s[0] * 257);
    }
}
void BgrToCmyk(const uint8_t* s, uint8_t* d, int32_t w) {
    ConvertColorRow(s, crBGR, d, crCMYK, w);
}
void BgrToLab(const uint8_t* s, uint8_t* d, int32_t w) {
    BgrToLabRow(s, d, w);
}
void BgrToRgb32(const uint8_t* s, uint8_t* d, int32_t w) {
    for (int32_t x = 0; x < w; ++x, s += 3, d += 4) {
        d[0] = s[0];
        d[1] = s[1];
        d[2] = s[2];
        // The added fourth byte is set to 255 for every pixel.
        d[3] = 255;
    }
}

// ---- between grey formats and from grey to RGB48 ----

void Gray1ToIndex(const uint8_t* s, uint8_t* d, int32_t w) {
    // Writes index 0 or 1, for a palette of black and white set by the caller.
    for (int32_t x = 0; x < w; ++x) d[x] = Bit(s, x) ? 1 : 0;
}
void Gray8ToIndex(const uint8_t* s, uint8_t* d, int32_t w) {
    // Each grey byte serves unchanged as its index into a grey-ramp palette.
    std::memcpy(d, s, w);
}
void Gray8ToGray16(const uint8_t* s, uint8_t* d, int32_t w) {
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x) out[x] = static_cast<uint16_t>(s[x] * 257);
}
void Gray8ToFloat(const uint8_t* s, uint8_t* d, int32_t w) {
    float* out = Floats(d);
    for (int32_t x = 0; x < w; ++x) out[x] = static_cast<float>(s[x] / 255.0);
}
void Gray8ToRgb48(const uint8_t* s, uint8_t* d, int32_t w) {
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x, out += 3)
        out[0] = out[1] = out[2] = static_cast<uint16_t>(s[x] * 257);
}
// Also serves ie8p targets, since both hold one grey byte per pixel.
void Gray16ToGray8(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    for (int32_t x = 0; x < w; ++x) d[x] = static_cast<uint8_t>(v[x] >> 8);
}
void Gray16ToFloat(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    float* out = Floats(d);
    for (int32_t x = 0; x < w; ++x) out[x] = static_cast<float>(v[x] / 65535.0);
}
void Gray16ToRgb48(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = v[x];
}
void FloatToGray8(const uint8_t* s, uint8_t* d, int32_t w) {
    const float* v = Floats(s);
    for (int32_t x = 0; x < w; ++x) d[x] = FloatTo8(v[x]);
}
void FloatToGray16(const uint8_t* s, uint8_t* d, int32_t w) {
    const float* v = Floats(s);
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x) out[x] = FloatTo16(v[x]);
}
void FloatToRgb48(const uint8_t* s, uint8_t* d, int32_t w) {
    const float* v = Floats(s);
    uint16_t* out = Words(d);
    for (int32_t x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = FloatTo16(v[x]);
}
void Rgb48ToGray16(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    uint16_t* out = Words(d);
    // RGB48 words are red first, so v[0] is red. Dividing by 1000 removes the per-mille scale.
    for (int32_t x = 0; x < w; ++x, v += 3)
        out[x] = static_cast<uint16_t>(Grey16Sum(v[0], v[1], v[2]) / 1000);
}
// Scaled by 65535 so that 16-bit white gives 1.0, as 8-bit white does.
void Rgb48ToFloat(const uint8_t* s, uint8_t* d, int32_t w) {
    const uint16_t* v = Words(s);
    float* out = Floats(d);
    for (int32_t x = 0; x < w; ++x, v += 3)
        out[x] = static_cast<float>(GreyUnit(v[0], v[1], v[2]) / 65535.0);
}

// The table covers enumerator values 0 through ieRGB32. DirectRowKernel turns larger values away
// before indexing.
constexpr int kFormats = ieRGB32 + 1;
using KernelTable = std::array<std::array<TRowKernel, kFormats>, kFormats>;

KernelTable MakeKernelTable() {
    // Value-initialised, so each pair not assigned below is null, which callers read as no direct
    // kernel.
    KernelTable t{};
    t[ie1g][ie24RGB] = Gray1ToBgr;
    t[ie8g][ie24RGB] = Gray8ToBgr;
    t[ieGray16][ie24RGB] = Gray16ToBgr;
    t[ie32f][ie24RGB] = FloatToBgr;
    t[ieCMYK][ie24RGB] = CmykToBgr;
    t[ieRGB48][ie24RGB] = Rgb48ToBgr;
    t[ieCIELab][ie24RGB] = LabToBgr;
    t[ieRGB32][ie24RGB] = Rgb32ToBgr;

    t[ie24RGB][ie8g] = BgrToGray8;
    t[ie24RGB][ieGray16] = BgrToGray16;
    t[ie24RGB][ie32f] = BgrToFloat;
    t[ie24RGB][ieRGB48] = BgrToRgb48;
    t[ie24RGB][ieCMYK] = BgrToCmyk;
    t[ie24RGB][ieCIELab] = BgrToLab;
    t[ie24RGB][ieRGB32] = BgrToRgb32;

    // The four kernels into ie8p all start from grey sources and write grey levels (or 0/1) as
    // indexes, relying on a matching grey palette.
    t[ie1g][ie8p] = Gray1ToIndex;
    t[ie8g][ie8p] = Gray8ToIndex;
    t[ie8g][ieGray16] = Gray8ToGray16;
    t[ie8g][ie32f] = Gray8ToFloat;
    t[ie8g][ieRGB48] = Gray8ToRgb48;
    t[ieGray16][ie8p] = Gray16ToGray8;
    t[ieGray16][ie8g] = Gray16ToGray8;
    t[ieGray16][ie32f] = Gray16ToFloat;
    t[ieGray16][ieRGB48] = Gray16ToRgb48;
    t[ie32f][ie8p] = FloatToGray8;
    t[ie32f][ie8g] = FloatToGray8;
    t[ie32f][ieGray16] = FloatToGray16;
    t[ie32f][ieRGB48] = FloatToRgb48;
    t[ieRGB48][ieGray16] = Rgb48ToGray16;
    t[ieRGB48][ie32f] = Rgb48ToFloat;
    return t;
}

// Built once during static initialisation and only read afterwards.
const KernelTable kKernels = MakeKernelTable();

}  // namespace

TRowKernel DirectRowKernel(TIEPixelFormat from, TIEPixelFormat to) {
    // Out-of-range formats get null instead of indexing past the table.
    if (from >= kFormats || to >= kFormats) return nullptr;
    return kKernels[from][to];
}

bool ConvertRow(TIEPixelFormat sourceFormat, const uint8_t* source, TIEPixelFormat targetFormat,
                uint8_t* target, int32_t width) {
    if (sourceFormat == ieNone || sourceFormat == ie8p || targetFormat == ieNone ||
        targetFormat == ie1g || targetFormat == ie8p || sourceFormat >= kFormats ||
        targetFormat >= kFormats)
        return false;
    // A zero or negative width counts as success with nothing written.
    if (width <= 0) return true;
    if (sourceFormat == targetFormat) {
        // The byte count comes from RowSizeFor and the format's bits per pixel, so packed bits are
        // copied whole.
        std::memcpy(target, source,
                    static_cast<size_t>(RowSizeFor(width, BitsPerPixelOf(sourceFormat), 8)));
        return true;
    }
    if (TRowKernel direct = DirectRowKernel(sourceFormat, targetFormat)) {
        direct(source, target, width);
        return true;
    }
    // Without a direct kernel the row goes through width * 3 temporary B,G,R bytes. For example,
    // ieCMYK to ieGray16 runs CmykToBgr, then BgrToGray16.
    std::vector<uint8_t> bgr(static_cast<size_t>(width) * 3);
    DirectRowKernel(sourceFormat, ie24RGB)(source, bgr.data(), width);
    DirectRowKernel(ie24RGB, targetFormat)(bgr.data(), target, width);
    return true;
}

}  // namespace velkaro
