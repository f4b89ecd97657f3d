/*
 * Carries out row conversions among RGB, BGR and CMYK bytes. ConvertColorRow calls whatever
 * converter sits in an atomic pointer. The built-in converter copies rows or swaps red and blue.
 * It converts into CMYK through the engine's sRGB-to-CMYK transforms and out of CMYK through the
 * shared sampled table. It falls back to fixed formulas when profile conversion is off or
 * unavailable. The transforms, the table and the division table are built on first use by
 * function-local statics.
 */
#include "image/colorrow.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "image/cmykprofile.h"
#include "image/cmyktable.h"

namespace velkaro {

namespace {

// Pixels converted per colour-engine call; bounds the 16-bit staging buffer on the stack.
constexpr int32_t kChunkPixels = 1024;

// The colour-managed transforms from sRGB into the CMYK profile, built once and kept for the
// life of the process. The other way goes through CmykToRgbTable.
class CmykTransforms {
  public:
    // Built on the first call; a failed build leaves null transforms for the rest of the process.
    static const CmykTransforms& Instance() {
        static const CmykTransforms instance;
        return instance;
    }

    CmykTransforms(const CmykTransforms&) = delete;
    CmykTransforms& operator=(const CmykTransforms&) = delete;

    // Both directions must exist, or the formula path is used instead.
    bool Available() const { return rgbToCmyk_ && bgrToCmyk_; }

    // 8-bit R,G,B (or B,G,R) in, 16-bit C,M,Y,K ink values out.
    cmsHTRANSFORM ToCmyk(TIEColorRowFormat from) const {
        // Any format other than crRGB selects the B,G,R transform; callers pass only crRGB or
        // crBGR.
        return (from == crRGB ? rgbToCmyk_ : bgrToCmyk_).get();
    }

  private:
    CmykTransforms()
        : rgbToCmyk_(CreateCmykTransform(CmykDirection::FromSrgb, TYPE_RGB_8, TYPE_CMYK_16)),
          bgrToCmyk_(CreateCmykTransform(CmykDirection::FromSrgb, TYPE_BGR_8, TYPE_CMYK_16)) {}

    const UniqueTransform rgbToCmyk_;
    const UniqueTransform bgrToCmyk_;
};

bool ProfileConversionOn() {
    return CmykProfileConversion.load(std::memory_order_relaxed);
}

void ManagedToCmyk(const uint8_t* source, TIEColorRowFormat sourceFormat, uint8_t* target,
                   int32_t count) {
    cmsHTRANSFORM transform = CmykTransforms::Instance().ToCmyk(sourceFormat);
    std::array<uint16_t, kChunkPixels * 4> ink;
    // Chunks keep the staging buffer fixed; 2500 pixels go as 1024, 1024 and 452.
    for (int32_t done = 0; done < count; done += kChunkPixels) {
        const int32_t n = std::min(kChunkPixels, count - done);
        cmsDoTransform(transform, source + done * 3, ink.data(), static_cast<cmsUInt32Number>(n));
        uint8_t* out = target + done * 4;
        // Keeps the ink's high byte and complements it, so ink 0xffff becomes 0 and no ink becomes
        // 255, as crCMYK expects.
        for (int32_t i = 0; i < n * 4; ++i) out[i] = static_cast<uint8_t>(255 - (ink[i] >> 8));
    }
}

// value * 255 / k for k in 1..255 and value <= k, looked up instead of divided per channel.
const std::array<uint8_t, 256 * 256>& ScaleByMaxTable() {
    // Runs once. Entries with v > k, and the whole k = 0 row, stay zero and are never read.
    static const auto table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (uint32_t k = 1; k < 256; ++k)
            for (uint32_t v = 0; v <= k; ++v) t[k * 256 + v] = static_cast<uint8_t>(v * 255 / k);
        return t;
    }();
    return table;
}

// Channel offsets of red and blue inside a three-byte pixel of the given layout.
constexpr int RedOffset(TIEColorRowFormat format) {
    return format == crRGB ? 0 : 2;
}
constexpr int BlueOffset(TIEColorRowFormat format) {
    return format == crRGB ? 2 : 0;
}

template <TIEColorRowFormat From>
void FormulaToCmyk(const uint8_t* source, uint8_t* target, int32_t count) {
    const uint8_t* scale = ScaleByMaxTable().data();
    for (int32_t i = 0; i < count; ++i, source += 3, target += 4) {
        const uint8_t r = source[RedOffset(From)];
        const uint8_t g = source[1];
        const uint8_t b = source[BlueOffset(From)];
        // Example: R,G,B 200,100,0 give K' 200 and bytes 255, 127, 0, 200. Black is clamped to K'
        // 1 and gives 0, 0, 0, 1.
        const uint32_t k = std::max<uint32_t>(std::max({r, g, b}), 1u);
        const uint8_t* row = scale + k * 256;
        target[0] = row[r];
        target[1] = row[g];
        target[2] = row[b];
        target[3] = static_cast<uint8_t>(k);
    }
}

template <TIEColorRowFormat To>
void FormulaFromCmyk(const uint8_t* source, uint8_t* target, int32_t count) {
    for (int32_t i = 0; i < count; ++i, source += 4, target += 3) {
        const uint32_t k = source[3];
        // Example: C' 255 with K' 128 gives 255 * 128 / 255 = 128.
        target[RedOffset(To)] = static_cast<uint8_t>(source[0] * k / 255u);
        target[1] = static_cast<uint8_t>(source[1] * k / 255u);
        target[BlueOffset(To)] = static_cast<uint8_t>(source[2] * k / 255u);
    }
}

void SwapRedBlue(const uint8_t* source, uint8_t* target, int32_t count) {
    for (int32_t i = 0; i < count; ++i, source += 3, target += 3) {
        // Byte 0 is saved first, so the swap also works in place.
        const uint8_t first = source[0];
        target[0] = source[2];
        target[1] = source[1];
        target[2] = first;
    }
}

std::atomic<TIEConvertColorRowProc> installedConverter{&DefaultConvertColorRow};

}  // namespace

bool CmykProfileAvailable() {
    return CmykTransforms::Instance().Available() && CmykToRgbTable::Shared();
}

void DefaultConvertColorRow(const uint8_t* source, TIEColorRowFormat sourceFormat, uint8_t* target,
                            TIEColorRowFormat targetFormat, int32_t count,
                            void* /*context: the file's own profile is not applied*/) {
    // A count of zero or less writes nothing.
    if (count <= 0) return;
    if (sourceFormat == targetFormat) {
        // memmove, so source and target may overlap.
        std::memmove(target, source, static_cast<size_t>(count) * (sourceFormat == crCMYK ? 4 : 3));
        return;
    }
    // Both layouts are three-byte and differ, so only red and blue trade places.
    if (sourceFormat != crCMYK && targetFormat != crCMYK) {
        SwapRedBlue(source, target, count);
        return;
    }
    if (targetFormat == crCMYK) {
        // Checked on every call, so flipping CmykProfileConversion takes effect on the next row.
        if (ProfileConversionOn() && CmykTransforms::Instance().Available())
            ManagedToCmyk(source, sourceFormat, target, count);
        else if (sourceFormat == crRGB)
            FormulaToCmyk<crRGB>(source, target, count);
        else
            FormulaToCmyk<crBGR>(source, target, count);
        return;
    }
    // A null table (switch off, or no profile) leads to the formula.
    const CmykToRgbTable* table = ProfileConversionOn() ? CmykToRgbTable::Shared() : nullptr;
    if (table)
        table->Convert(source, target, targetFormat, count);
    else if (targetFormat == crRGB)
        FormulaFromCmyk<crRGB>(source, target, count);
    else
        FormulaFromCmyk<crBGR>(source, target, count);
}

void ConvertColorRow(const uint8_t* source, TIEColorRowFormat sourceFormat, uint8_t* target,
                     TIEColorRowFormat targetFormat, int32_t count, void* context) {
    // Acquire pairs with the exchange in SetConvertColorRow, so a newly installed converter is
    // seen whole.
    installedConverter.load(std::memory_order_acquire)(source, sourceFormat, target, targetFormat,
                                                       count, context);
}

TIEConvertColorRowProc SetConvertColorRow(TIEConvertColorRowProc proc) {
    // Null reinstalls the built-in converter; the previous one is returned either way.
    return installedConverter.exchange(proc ? proc : &DefaultConvertColorRow,
                                       std::memory_order_acq_rel);
}

}  // namespace velkaro
