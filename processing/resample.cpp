/*
 * Works out the size of a resample request and sends each resample to the engine that fits its
 * filter and the source's pixel format. ResampleBitmap first puts the target into the source's
 * format at the target's current size and greys the fully transparent pixels of an ie24RGB source.
 * It then dispatches: rfNone goes to nearest neighbour for every format, and ie1g, ie24RGB and
 * ie8g go through the helpers below. ieRGB48 and ieGray16 reach the area engine only with
 * rfBilinear or rfBicubic. An alpha channel is resampled afterwards as its own 8-bit picture.
 */
#include "processing/resample.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "processing/resample_engines.h"

namespace velkaro {
namespace {

// Keeps a computed side within 1 .. INT32_MAX, so an aspect product of 0 becomes 1 and a 64-bit
// product above the int32_t range is capped instead of wrapping.
int32_t AtLeastOne(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 1, std::numeric_limits<int32_t>::max()));
}

// Writes 128 into all three bytes of each pixel whose alpha is 0, changing the source itself, so
// weighted engines blend edges towards a fixed grey. Three bytes per pixel are assumed, which
// holds because it is called only for ie24RGB.
void GreyFullyTransparent(TIEBitmap& source) {
    TIEBitmap* alpha = source.AlphaChannel();
    if (alpha == nullptr) return;
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
        const uint8_t* opacity = alpha->ScanRow(y);
        uint8_t* row = source.ScanRow(y);
        for (int x = 0; x < width; ++x) {
            if (opacity[x] == 0) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 128;
        }
    }
}

// Relies on the enum order: values 1 through 8, rfNearest and rfLinear included, use the kernel
// engine, while rfNone and 9 through 13 do not.
bool IsKernelFilter(TResampleFilter filter) {
    return filter >= rfTriangle && filter <= rfLinear;
}

// Engines of 8-bit single-channel pictures (ie8g sources and alpha channels).
void ResampleGrey(TIEBitmap& source, TIEBitmap& target, TResampleFilter filter, bool isAlpha) {
    // Alpha channels take the fixed-point engine for rfBilinear and rfBicubic, where ie8g pictures
    // take the area engine.
    if (IsKernelFilter(filter)) {
        ResampleFiltered(source, target, KernelForFilter(filter), {});
    } else if (filter == rfFastLinear || filter == rfProjectBW || filter == rfProjectWB ||
               (isAlpha && (filter == rfBilinear || filter == rfBicubic))) {
        ResampleFixedPoint(source, target);
    } else if (filter == rfBilinear || filter == rfBicubic) {
        ResampleAreaIntegrating(source, target, filter == rfBicubic);
    }
}

void ResampleColour(TIEBitmap& source, TIEBitmap& target, TResampleFilter filter,
                    TProgressRec progress) {
    if (IsKernelFilter(filter)) {
        ResampleFiltered(source, target, KernelForFilter(filter), progress);
    } else if (filter == rfFastLinear) {
        ResampleFixedPoint(source, target);
    } else if (filter == rfBilinear || filter == rfBicubic) {
        ResampleAreaIntegrating(source, target, filter == rfBicubic);
    } else if (filter == rfProjectBW || filter == rfProjectWB) {
        ResampleProjection(source, target, filter == rfProjectWB);
    }
}

// The target is reallocated before any engine runs; if that fails it is left as it was and nothing
// is drawn.
void ResampleBits(TIEBitmap& source, TIEBitmap& target, TResampleFilter filter) {
    const bool projection = filter == rfProjectBW || filter == rfProjectWB;
    if (!target.Allocate(target.Width(), target.Height(), projection ? ie1g : ie24RGB)) return;
    if (projection) {
        ResampleProjection(source, target, filter == rfProjectWB);
    } else if (IsKernelFilter(filter)) {
        ResampleFiltered(source, target, KernelForFilter(filter), {});
    } else {
        ResampleBitsLinearOrBox(source, target);
    }
}

}  // namespace

std::optional<TResampleSize> ResampleTargetSize(int32_t width, int32_t height, int32_t newWidth,
                                                int32_t newHeight) {
    if (width <= 0 || height <= 0) return std::nullopt;
    if (newWidth < 0 && newHeight < 0) return std::nullopt;
    // 64-bit products: a 32-bit one would overflow for large pictures.
    int64_t w;
    // Example: a 400×300 source asked at width −1, height 150 gives w = 400 × 150 / 300 = 200; a
    // request such as −50 counts as 50.
    if (newWidth == -1)
        w = static_cast<int64_t>(width) * newHeight / height;
    else if (newWidth == 0)
        w = width;
    else
        w = std::llabs(newWidth);
    const int32_t finalWidth = AtLeastOne(w);
    int64_t h;
    // The height follows the already clamped width: 400×300 asked at 200 × −1 gives h = 300 × 200
    // / 400 = 150.
    if (newHeight == -1)
        h = static_cast<int64_t>(height) * finalWidth / width;
    else if (newHeight == 0)
        h = height;
    else
        h = std::llabs(newHeight);
    return TResampleSize{finalWidth, AtLeastOne(h)};
}

void ResampleBitmap(TIEBitmap& source, TIEBitmap& target, TResampleFilter filter, void* sender,
                    const TIEProgressEvent& onProgress) {
    // The target's current width and height are the new size, so it must be sized first, for
    // instance from ResampleTargetSize.
    if (source.IsEmpty() || target.IsEmpty()) return;
    const TIEPixelFormat format = source.PixelFormat();
    if (target.PixelFormat() != format &&
        !target.Allocate(target.Width(), target.Height(), format)) {
        return;
    }
    const bool hasAlpha = source.HasAlphaChannel();
    if (hasAlpha && format == ie24RGB) GreyFullyTransparent(source);

    TProgressRec progress;
    progress.fOnProgress = onProgress;
    progress.Sender = sender;
    if (filter == rfNone) {
        ResampleNearest(source, target, progress);
    } else if (format == ie1g) {
        ResampleBits(source, target, filter);
    } else if (format == ie24RGB) {
        ResampleColour(source, target, filter, progress);
    } else if (format == ie8g) {
        ResampleGrey(source, target, filter, false);
    } else if ((format == ieRGB48 || format == ieGray16) &&
               (filter == rfBilinear || filter == rfBicubic)) {
        ResampleAreaIntegrating(source, target, filter == rfBicubic);
    }

    // If either picture lacks its alpha channel the colour result stands alone; otherwise the
    // opaque flag is copied after resampling.
    if (hasAlpha) {
        TIEBitmap* sourceAlpha = source.AlphaChannel();
        TIEBitmap* targetAlpha = target.AlphaChannel();
        if (sourceAlpha == nullptr || targetAlpha == nullptr) return;
        if (filter == rfNone)
            ResampleNearest(*sourceAlpha, *targetAlpha, {});
        else
            ResampleGrey(*sourceAlpha, *targetAlpha, filter, true);
        targetAlpha->SetOpaque(sourceAlpha->Opaque());
    }
}

}  // namespace velkaro
