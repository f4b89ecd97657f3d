// The layer and mask section of a Photoshop file. No document view here holds layers, so
// the section gives the layer count and, for a document of exactly one layer, that layer's
// transparency over the whole picture.
#pragma once

#include <cstdint>
#include <memory>

#include "base/progress.h"
#include "formats/psd/psdheader.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/iemask.h"

namespace velkaro {

struct TPsdLayerSection {
    int32_t layerCount = 0;
    // The one layer's alpha placed at its position in a picture-sized plane, 0 outside the
    // layer; null when the document has another number of layers or `wantAlpha` was false.
    std::unique_ptr<TIEMask> singleLayerAlpha;
};

// Reads the section whose length field is at the reader's position and leaves the reader at
// its end. Stops decoding, as the picture does, when `progress` asks.
TPsdLayerSection ReadPsdLayers(TBoundedReader& reader, const TPsdHeader& header, bool wantAlpha,
                               TProgressRec& progress);

}  // namespace velkaro
