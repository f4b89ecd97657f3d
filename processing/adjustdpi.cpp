/*
 * Stretches a picture along one axis so that its two resolutions become one. The stretched copy is
 * built aside and then assigned over the original. Any alpha channel is detached first, kept out
 * of the colour resample, and afterwards stretched by nearest neighbour into the new picture's
 * channel.
 */
#include "processing/adjustdpi.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "processing/resample_engines.h"

namespace velkaro {
namespace {

// Truncates toward zero and clamps to 0..INT32_MAX so the cast cannot overflow; a side that
// becomes 0 is refused by the caller.
int32_t TruncatedSide(long double value) {
    const long double limit = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp<long double>(std::trunc(value), 0, limit));
}

}  // namespace

std::optional<TEqualisedResolution> EqualiseResolution(TIEBitmap& bitmap, int32_t width,
                                                       int32_t height, int32_t dpiX, int32_t dpiY,
                                                       bool filtered) {
    if (dpiX == dpiY || dpiX <= 0 || dpiY <= 0) return std::nullopt;
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return std::nullopt;

    // A picture wider than high has its height scaled by dpiX/dpiY: 400 high at dpiY 100 and dpiX
    // 300 becomes 1200. Otherwise the width is scaled by dpiY/dpiX.
    const bool stretchHeight = height < width;
    if (stretchHeight) {
        height = TruncatedSide(static_cast<long double>(height) / dpiY * dpiX);
    } else {
        width = TruncatedSide(static_cast<long double>(width) / dpiX * dpiY);
    }
    if (width <= 0 || height <= 0) return std::nullopt;

    const TIEPixelFormat format = filtered ? ie24RGB : bitmap.PixelFormat();
    TIEBitmap stretched;
    if (!stretched.Allocate(width, height, format)) throw std::bad_alloc();

    // Detached before the format change so neither step touches it; the failure path puts it back
    // before throwing.
    std::unique_ptr<TIEBitmap> alpha = bitmap.DetachAlphaChannel();
    if (filtered) {
        if (bitmap.PixelFormat() != ie24RGB && !bitmap.SetPixelFormat(ie24RGB)) {
            bitmap.ReplaceAlphaChannel(std::move(alpha));
            throw std::bad_alloc();
        }
        ResampleFixedPoint(bitmap, stretched);
    } else {
        ResampleNearest(bitmap, stretched, {});
    }

    bitmap.Assign(stretched);
    if (alpha) {
        TIEBitmap* target = bitmap.AlphaChannel();
        if (target != nullptr) {
            ResampleNearest(*alpha, *target, {});
            target->SetOpaque(alpha->Opaque());
        }
    }
    // The common resolution is that of the axis left unscaled: dpiX when the height was scaled,
    // else dpiY.
    return TEqualisedResolution{width, height, stretchHeight ? dpiX : dpiY};
}

}  // namespace velkaro
