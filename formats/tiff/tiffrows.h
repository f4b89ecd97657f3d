// The rows of one TIFF strip or tile into the page's buffer: decoded, converted and placed.
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/tiff/tiffvars.h"

namespace velkaro {

class TIEBitmap;

// Decodes up to `rows` rows of `width` pixels and writes them into the buffer from row
// `firstRow`, pixel column `column` on, cut at the buffer's edges; alpha goes to vars.mask.
// `planes` holds the strip's data, or for separate planes one strip per sample (which are
// interleaved). Data that cannot be decoded set Aborting; rows already written stay.
void ConvertTiffRows(const TTiffVars& vars, TIEBitmap& bitmap, int64_t firstRow, int64_t column,
                     TProgressRec& progress, int64_t rows, int64_t width,
                     std::span<const std::span<const uint8_t>> planes);

}  // namespace velkaro
