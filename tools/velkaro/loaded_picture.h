// Loading one file the way the library does, for `info` and `decode`.
#pragma once

#include <memory>
#include <string>

#include "document/radidarview.h"

namespace velkaro::cli {

struct LoadedPicture {
    std::unique_ptr<TRadidArView> document;
    bool loaded = false;   // the file was read and a picture with a size came out
    bool aborted = false;  // the decoder stopped early (the rows it reached are kept)
    std::string error;     // why nothing loaded, in words
};

LoadedPicture LoadPicture(const std::string& path);

// "ie24RGB" and the like.
const char* PixelFormatName(int pixelFormat);

}  // namespace velkaro::cli
