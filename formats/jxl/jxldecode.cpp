#include "formats/jxl/jxldecode.h"

#include <jxl/decode.h>

#include "formats/jxl/jxldecoder.h"
#include "formats/toolkit/rgbrows.h"

namespace velkaro {
namespace {

struct TRun {
    TRgbRowTarget& target;
    TProgressRec& progress;
    int channels;
    bool deep;
    int64_t pixels = 0;
    int64_t totalPixels;
};

// libjxl's pixel callback: `count` pixels of row y from column x on, on the decoding thread
// (no thread pool is given to the decoder).
void TakeRun(void* opaque, size_t x, size_t y, size_t count, const void* pixels) {
    TRun& run = *static_cast<TRun*>(opaque);
    const auto row = static_cast<int32_t>(y);
    const auto column = static_cast<int32_t>(x);
    const auto width = static_cast<int32_t>(count);
    if (run.deep) {
        run.target.PutDeepRow(row, column, width, static_cast<const uint16_t*>(pixels),
                              run.channels, 16);
    } else {
        run.target.PutRow(row, column, width, static_cast<const uint8_t*>(pixels), run.channels);
    }
    run.pixels += width;
    run.progress.ReportPercent(static_cast<int32_t>(run.pixels * 100 / run.totalPixels));
}

}  // namespace

bool DecodeJxlFrame(std::span<const uint8_t> file, const TJxlHeader& header, TRgbRowTarget& target,
                    TProgressRec& progress) {
    if (!target.Begin(header.width, header.height, header.alpha, false)) return false;
    const TJxlDecoder decoder = NewJxlDecoder(file, JXL_DEC_FULL_IMAGE);
    if (!decoder) return false;
    TRun run{target,
             progress,
             header.alpha ? 4 : 3,
             header.bitsPerSample > 8,
             0,
             int64_t{header.width} * header.height};
    // Deeper samples come as 16 bits, of which the high 8 are kept.
    const JxlPixelFormat format{static_cast<uint32_t>(run.channels),
                                run.deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                if (JxlDecoderSetImageOutCallback(decoder.get(), &format, TakeRun, &run) !=
                    JXL_DEC_SUCCESS) {
                    return false;
                }
                break;
            case JXL_DEC_FULL_IMAGE:  // the first frame is all that is wanted
                return !progress.IsAborting();
            default:  // an error, or the file ends early
                return false;
        }
        if (progress.IsAborting()) return false;
    }
}

}  // namespace velkaro
