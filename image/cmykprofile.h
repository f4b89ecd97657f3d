// The colour engine's transforms between sRGB and the CMYK profile: the one place that knows
// where the profile lives and how a transform between the two is set up.
#pragma once

#include <lcms2.h>

#include <memory>

namespace velkaro {

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using UniqueTransform = std::unique_ptr<void, TransformDeleter>;

enum class CmykDirection { FromSrgb, ToSrgb };

// A perceptual transform between sRGB and the CMYK profile, taking and giving the engine's
// pixel layouts named (TYPE_RGB_8, TYPE_CMYK_16, ...). Built without the engine's one-pixel
// cache, which makes it safe to share between threads; `extraFlags` adds engine flags.
// Null when the profile or the engine is missing.
UniqueTransform CreateCmykTransform(CmykDirection direction, cmsUInt32Number inputFormat,
                                    cmsUInt32Number outputFormat, cmsUInt32Number extraFlags = 0);

}  // namespace velkaro
