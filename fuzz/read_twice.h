// The common road of the reader fuzz targets: a header-deep read first, as the library's
// loaders do, then, for a picture small enough to keep runs fast, the whole read.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "formats/ioparams.h"
#include "formats/streams.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

// Pictures above this many pixels are only read header-deep.
inline constexpr int64_t kMaxFuzzPixels = 1 << 16;

// Reads `stream` with `read(stream, bitmap, params, progress, options)` header-deep, then, when
// that did not abort and declares at most kMaxFuzzPixels pixels, whole with the same options; an
// alpha mask the reader hands out goes into the buffer. Result: whether the whole read ran and
// ended without Aborting.
template <class Reader, class Options>
bool ReadHeaderThenWhole(Reader read, TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                         Options& options) {
    bool aborting = false;
    // The readers say what they pass over as they do in the library, so those words are built
    // here too; however damaged the file, only a few are kept.
    TLoadWarnings warnings;
    TProgressRec progress;
    progress.Aborting = &aborting;
    progress.Warnings = &warnings;
    options.headerOnly = true;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, options);
    if (aborting || int64_t{params.Width} * params.Height > kMaxFuzzPixels) return false;
    options.headerOnly = false;
    stream.SetPosition(0);
    read(stream, bitmap, params, progress, options);
    if (options.alphaMask) options.alphaMask->CopyToAlphaChannel(bitmap);
    if (warnings.kept.size() > TLoadWarnings::kMostKept) std::abort();
    return !aborting;
}

}  // namespace velkaro
