// One channel of Photoshop image data decoded into a picture: which part of each pixel the
// channel fills, and the rows stored there.
#pragma once

#include <cstdint>

#include "base/progress.h"
#include "formats/psd/psdheader.h"
#include "formats/psd/psdrows.h"
#include "formats/toolkit/iemask.h"
#include "image/vazadirer.h"

namespace velkaro {

// Where decoded channels go. Either part may be missing: its channels are then read and
// dropped, so that the data after them are still found.
struct TPsdTarget {
    TIEBitmap* pixels = nullptr;    // allocated in the header's TargetFormat
    TIEMask* alpha = nullptr;       // what falls outside it is dropped
    int32_t transparentIndex = -1;  // indexed pictures: the index whose alpha is 0
    // Where the decoded picture's top-left corner lies in `alpha` (a layer in the document).
    int64_t left = 0;
    int64_t top = 0;
};

enum class TPsdChannelKind { Ignored, Colour, Alpha };

// The part of a pixel that channel `id` (0, 1, ... colour, then extra channels; -1 a layer's
// transparency) fills in a picture described by `header`.
TPsdChannelKind PsdChannelKind(const TPsdHeader& header, int32_t id);

// Counts decoded rows for the progress report.
struct TPsdRowProgress {
    TProgressRec& progress;
    int64_t rowsDone = 0;
};

// Decodes `height` rows of `width` samples of channel `id` into `target`. False when decoding
// is to stop: the data are used up (rows not reached keep what they hold) or the progress
// record asks to stop.
bool DecodePsdChannel(TPsdRowReader& rows, const TPsdHeader& header, int32_t id, int64_t width,
                      int64_t height, const TPsdTarget& target, TPsdRowProgress& counter);

}  // namespace velkaro
