// Loading one file the way the library does, for `info` and `decode`.
#pragma once

#include <memory>
#include <string>

#include "base/loadwarnings.h"
#include "document/radidarview.h"

namespace velkaro::cli {

struct LoadedPicture {
    std::unique_ptr<TRadidArView> document;
    bool loaded = false;     // the file was read and a picture with a size came out
    bool aborted = false;    // the decoder stopped early (the rows it reached are kept)
    std::string error;       // why nothing loaded, in words
    TLoadWarnings warnings;  // what the reader passed over or filled in
    int32_t readAs = 0;      // the format the content chose over the extension's, or ioNone
};

// With `byExtension` the reader is the extension's alone; otherwise a file whose content the
// extension's format rejects is read as the format the content shows.
LoadedPicture LoadPicture(const std::string& path, bool byExtension);

// "ie24RGB" and the like.
const char* PixelFormatName(int pixelFormat);

}  // namespace velkaro::cli
