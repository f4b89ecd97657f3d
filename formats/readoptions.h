// What every reader is asked to do and what it hands back besides pixels and parameters.
#pragma once

#include <memory>

#include "formats/toolkit/iemask.h"

namespace velkaro {

// The last argument of every reader, Read<Format>(stream, bitmap, params, progress, options).
// A format with options of its own derives from this record.
struct TIEReadOptions {
    // Fill the parameter record only: nothing is allocated and no pixel is read.
    bool headerOnly = false;
    // Readers that find alpha in a file hand it out in `alphaMask` unless this is set.
    bool ignoreAlpha = false;
    // Out: the alpha a reader found, for the caller to turn into the buffer's alpha channel.
    std::unique_ptr<TIEMask> alphaMask;
};

}  // namespace velkaro
