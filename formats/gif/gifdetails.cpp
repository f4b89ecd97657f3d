// The fields `velkaro info` shows for a GIF: version, logical screen, transparency, delay,
// interlace. The frame count is the common "frames" line. The loop count of an animation lives in
// an application extension, which the reader passes over, so it is not shown.
#include <string>

#include "formats/gif/gif.h"
#include "formats/ioparams.h"

namespace velkaro {

TFormatDetails GifDetails(const TIOParamsVals& params) {
    return {
        Detail("version", params.GifVersion),
        Detail("screen", std::to_string(params.GifScreenWidth) + "x" +
                             std::to_string(params.GifScreenHeight)),
        Detail("transparent", params.GifTransparent),
        Detail("delay", params.GifDelay),
        Detail("interlaced", params.GifInterlaced),
    };
}

}  // namespace velkaro
