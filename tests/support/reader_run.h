// Runs a reader on bytes held in memory and keeps everything it hands back, for reader tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/progress.h"
#include "formats/ioparams.h"
#include "formats/readoptions.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"

namespace velkaro::testing {

using TReaderFunction = void (*)(TStream&, TIEBitmap&, TIOParamsVals&, TProgressRec&,
                                 TIEReadOptions&);

struct TReaderRun {
    TIEBitmap bitmap;
    TIOParamsVals params;             // set fields before Read to pass settings to the reader
    TRowStream* rowStream = nullptr;  // offered to the reader
    bool ignoreAlpha = false;
    bool aborting = false;
    TSizeRefusal refusal;
    std::unique_ptr<TIEMask> mask;
    TIEProgressEvent onProgress;  // given the reader's progress reports

    TReaderRun& Read(TReaderFunction read, const std::vector<uint8_t>& bytes,
                     bool headerOnly = false) {
        TMemoryStream stream = StreamOf(bytes);
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.Refusal = &refusal;
        progress.fOnProgress = onProgress;
        TIEReadOptions options;
        options.headerOnly = headerOnly;
        options.rowStream = rowStream;
        options.ignoreAlpha = ignoreAlpha;
        read(stream, bitmap, params, progress, options);
        mask = std::move(options.alphaMask);
        return *this;
    }

    // The pixel as colour: ie1g as black or white, ie24RGB as stored.
    TRGB Colour(int x, int y) const {
        if (bitmap.PixelFormat() == ie1g) {
            const uint8_t v = bitmap.Pixels_ie1g(x, y) ? 255 : 0;
            return TRGB{v, v, v};
        }
        return bitmap.Pixels_ie24RGB(x, y);
    }
};

// Bytes of a text, for files that are mostly text.
inline std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace velkaro::testing
