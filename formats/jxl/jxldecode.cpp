#include "formats/jxl/jxldecode.h"

#include "formats/jxl/jxllibrary.h"

#include <memory>
#include <vector>

#include "formats/jxl/jxldecoder.h"
#include "formats/toolkit/rgbrows.h"
#include "formats/toolkit/sparecores.h"
#include "image/blockalloc.h"

namespace velkaro {
namespace {

struct TRunnerDeleter {
    void operator()(void* runner) const { jxllib::JxlThreadParallelRunnerDestroy(runner); }
};

struct TLayout {
    int channels;
    bool deep;  // 16-bit samples, of which the high 8 are kept
    size_t stride;
};

// Decodes the first frame into `pixels`. libjxl's pixel callback would cost it a float copy of
// the whole picture; a buffer of 8-bit (or 16-bit) samples does not.
bool DecodeInto(std::span<const uint8_t> file, const TJxlHeader& header, const TLayout& layout,
                TMemoryBlock& pixels, TProgressRec& progress) {
    const TJxlDecoder decoder = NewJxlDecoder(JXL_DEC_FULL_IMAGE);
    if (!decoder) return false;
    TJxlStepwiseInput input(decoder.get(), file);
    if (!input.Start()) return false;
    const std::vector<TCoreLease> leases = LeaseSpareCores();
    std::unique_ptr<void, TRunnerDeleter> runner;
    if (!leases.empty()) {
        runner.reset(jxllib::JxlThreadParallelRunnerCreate(nullptr, leases.size() + 1));
        if (!runner ||
            jxllib::JxlDecoderSetParallelRunner(decoder.get(), jxllib::JxlThreadParallelRunner,
                                                runner.get()) != JXL_DEC_SUCCESS) {
            return false;
        }
    }
    const JxlPixelFormat format{static_cast<uint32_t>(layout.channels),
                                layout.deep ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN,
                                0};
    for (;;) {
        switch (jxllib::JxlDecoderProcessInput(decoder.get())) {
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                if (jxllib::JxlDecoderSetImageOutBuffer(decoder.get(), &format, pixels.Data(),
                                                        layout.stride * header.height) !=
                    JXL_DEC_SUCCESS) {
                    return false;
                }
                break;
            case JXL_DEC_NEED_MORE_INPUT:
                if (!input.Next()) return false;
                progress.ReportPercent(input.PercentTaken());
                if (progress.IsAborting()) return false;
                break;
            case JXL_DEC_FULL_IMAGE:  // the first frame is all that is wanted
                return true;
            default:  // an error, or the file ends early
                return false;
        }
    }
}

}  // namespace

bool DecodeJxlFrame(std::span<const uint8_t> file, const TJxlHeader& header, TRgbRowTarget& target,
                    TProgressRec& progress) {
    const bool deep = header.bitsPerSample > 8;
    const int channels = header.alpha ? 4 : 3;
    const TLayout layout{channels, deep,
                         static_cast<size_t>(header.width) * channels * (deep ? 2 : 1)};
    TMemoryBlock pixels = TMemoryBlock::AllocatePassing(layout.stride * header.height);
    // A frame cut short leaves the rows libjxl never reached black, as other readers do.
    const bool decoded = pixels && DecodeInto(file, header, layout, pixels, progress);
    if (!pixels || progress.IsAborting() ||
        !target.Begin(header.width, header.height, header.alpha, true)) {
        return false;
    }
    for (int32_t y = 0; y < header.height; ++y) {
        const uint8_t* row = pixels.Data() + y * layout.stride;
        if (deep) {
            target.PutDeepRow(y, 0, header.width, row, channels, 16);
        } else {
            target.PutRow(y, 0, header.width, row, channels);
        }
        // Rows handed on give their memory back. Progress went with the file's bytes.
        pixels.ReleasePagesBefore((y + 1) * layout.stride);
        if (progress.IsAborting()) return false;
    }
    if (decoded) progress.ReportPercent(100);
    return decoded;
}

}  // namespace velkaro
