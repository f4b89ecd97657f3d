#include "formats/webp/webpdecode.h"

#include <webp/decode.h>

#include <algorithm>
#include <memory>

#include "formats/toolkit/rgbrows.h"

namespace velkaro {
namespace {

// Data handed to the decoder per step: small enough that rows reach the target while the
// picture is decoded, large enough that the steps cost nothing.
constexpr size_t kStepBytes = 256 * 1024;

struct TDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

}  // namespace

bool DecodeWebpFrame(const TWebpFrame& frame, TRgbRowTarget& target) {
    const int channels = frame.alpha ? 4 : 3;
    // Null output: the decoder keeps the frame's pixels itself and frees them with itself.
    std::unique_ptr<WebPIDecoder, TDecoderDeleter> decoder(
        WebPINewRGB(frame.alpha ? MODE_RGBA : MODE_RGB, nullptr, 0, 0));
    if (!decoder) return false;
    size_t given = 0;
    int32_t sent = 0;
    for (;;) {
        given = std::min(frame.data.size(), given + kStepBytes);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), frame.data.data(), given);
        int lastRow = 0;
        int width = 0;
        int height = 0;
        int stride = 0;
        const uint8_t* rows = WebPIDecGetRGB(decoder.get(), &lastRow, &width, &height, &stride);
        if (rows != nullptr) {
            if (width != frame.width || height != frame.height) return false;
            for (; sent < lastRow; ++sent) {
                target.PutRow(frame.y + sent, frame.x, width,
                              rows + static_cast<ptrdiff_t>(sent) * stride, channels);
            }
            if (target.Progress(sent)) return false;
        }
        if (status == VP8_STATUS_OK) return sent == frame.height;
        if (status != VP8_STATUS_SUSPENDED || given == frame.data.size()) return false;
    }
}

}  // namespace velkaro
