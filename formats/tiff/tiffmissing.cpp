// What a page whose strips or tiles gave fewer rows than it has lacks, in words.
#include <algorithm>

#include "formats/tiff/tiffpage.h"
#include "formats/tiff/tiffsamples.h"
#include "image/vazadirer.h"

namespace velkaro {
namespace {

// Whether a strip or tile the page names reaches past the end of the stream.
bool DataPastEnd(const TTiffSource& source, const TTiffVars& vars) {
    const bool tiles = vars.tileWidth > 0 && !vars.tileOffsets.empty();
    const auto& offsets = tiles ? vars.tileOffsets : vars.stripOffsets;
    const auto& counts = tiles ? vars.tileByteCounts : vars.stripByteCounts;
    const int64_t end = source.stream.Size();
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int64_t count = i < counts.size() ? std::max<int64_t>(counts[i], 0) : 0;
        if (source.base + offsets[i] + std::max<int64_t>(count, 1) > end) return true;
    }
    return false;
}

bool LayoutDecoded(const TTiffVars& vars, const TIEBitmap& bitmap) {
    if (vars.planarConfiguration == 2 && vars.samplesPerPixel > 1 && !DecodesPlanarStrips(vars))
        return false;
    return TTiffSampleConverter(vars, bitmap.PixelFormat()).Converts();
}

}  // namespace

void SayMissingTiffRows(const TTiffSource& source, const TTiffVars& vars, const TIEBitmap& bitmap,
                        const TProgressRec& progress, int64_t rowsExpected, bool directoryCut) {
    const int64_t rowsCame = progress.val;
    if (progress.IsAborting() || rowsCame >= rowsExpected) return;
    // A directory cut short may lack the very tags that say how the page is laid out.
    if (!directoryCut && !LayoutDecoded(vars, bitmap)) {
        progress.Warn(TLoadWarningKind::ReadInPart, "this kind of TIFF page is not decoded");
        return;
    }
    const bool tiled = vars.tileWidth > 0 || vars.tileLength > 0;
    const int64_t missing = rowsExpected - rowsCame;
    if (directoryCut || DataPastEnd(source, vars)) {
        // Strips lie in the file top to bottom; tiles leave gaps across the picture.
        progress.WarnEndsEarly(rowsCame, rowsExpected,
                               tiled ? TMissingRows::Scattered : TMissingRows::Lower, "black");
        return;
    }
    progress.Warn(TLoadWarningKind::DamagedData,
                  MissingRowsWords(missing, rowsExpected, TMissingRows::Scattered, "black"));
}

}  // namespace velkaro
