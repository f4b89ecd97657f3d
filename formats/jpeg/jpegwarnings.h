// The codec's warnings about a picture it decodes anyway, told in words: where the data broke
// off and what the codec filled in there, damaged blocks, an unknown colour transform.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "base/progress.h"
#include "formats/jpeg/jpegcodec.h"

namespace velkaro {

// What the message routine needs besides the codec; lives as long as the decompression.
struct TJpegWarningContext {
    const TProgressRec* progress = nullptr;
    const TJpegSourceMgr* source = nullptr;
};

// Replaces the message routine of `cinfo` (whose errors come from InitJpegErrors): warnings are
// still counted, and those that change the picture are said through context.progress.
void SayJpegWarnings(jpeg_decompress_struct& cinfo, TJpegWarningContext& context);

}  // namespace velkaro
