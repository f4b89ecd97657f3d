#include "formats/webp/webpdecode.h"

#include <webp/decode.h>

#include <algorithm>
#include <memory>

#include "formats/toolkit/rgbrows.h"
#include "image/blockalloc.h"

namespace velkaro {
namespace {

// Data handed to the decoder per step: small enough that rows reach the target while the
// picture is decoded, large enough that the steps cost nothing.
constexpr size_t kStepBytes = 256 * 1024;

struct TDecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// A decoder writing into `pixels`; it filters lossy pictures on a thread of its own when
// `spareCore` holds a core for it. libwebp keeps pointers into `config` (its options and its
// output) for the decoder's life, so `config` must outlive it.
std::unique_ptr<WebPIDecoder, TDecoderDeleter> NewDecoder(WebPDecoderConfig& config,
                                                          TMemoryBlock& pixels, size_t stride,
                                                          bool alpha, bool spareCore) {
    if (!WebPInitDecoderConfig(&config)) return nullptr;
    config.options.use_threads = spareCore ? 1 : 0;
    // Opaque pictures come as B,G,R, the buffer's order, and need no reordering pass.
    config.output.colorspace = alpha ? MODE_RGBA : MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.Data();
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size = pixels.Size();
    return std::unique_ptr<WebPIDecoder, TDecoderDeleter>(WebPIDecode(nullptr, 0, &config));
}

}  // namespace

bool DecodeWebpFrame(const TWebpFrame& frame, TRgbRowTarget& target, bool spareCore) {
    const int channels = frame.alpha ? 4 : 3;
    const size_t stride = static_cast<size_t>(frame.width) * channels;
    // libwebp wants room for the whole frame, but never goes back to rows it finished: their
    // pages are given back once the target has them, so only the rows in progress take memory.
    TMemoryBlock pixels = TMemoryBlock::AllocatePassing(stride * frame.height);
    if (!pixels) return false;
    WebPDecoderConfig config;
    const auto decoder = NewDecoder(config, pixels, stride, frame.alpha, spareCore);
    if (!decoder) return false;
    size_t given = 0;
    int32_t sent = 0;
    for (;;) {
        given = std::min(frame.data.size(), given + kStepBytes);
        const VP8StatusCode status = WebPIUpdate(decoder.get(), frame.data.data(), given);
        int lastRow = 0;
        int width = 0;
        int height = 0;
        int rowBytes = 0;
        if (WebPIDecGetRGB(decoder.get(), &lastRow, &width, &height, &rowBytes) != nullptr) {
            if (width != frame.width || height != frame.height) return false;
            for (; sent < lastRow; ++sent) {
                const uint8_t* row = pixels.Data() + sent * stride;
                if (frame.alpha) {
                    target.PutRow(frame.y + sent, frame.x, width, row, channels);
                } else {
                    target.PutBgrRow(frame.y + sent, frame.x, width, row);
                }
            }
            pixels.ReleasePagesBefore(sent * stride);
            if (target.Progress(sent)) return false;
        }
        if (status == VP8_STATUS_OK) return sent == frame.height;
        if (status != VP8_STATUS_SUSPENDED || given == frame.data.size()) return false;
    }
}

}  // namespace velkaro
