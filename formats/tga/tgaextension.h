// The Targa footer and the extension area it points to: author, date, job name, key colour,
// pixel aspect ratio and gamma.
#pragma once

#include <cstdint>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

class TIOParamsVals;

// Sets the extension fields of `params` to their defaults, then to the extension area's
// values when the stream ends with the version 2 footer. `start`: where the Targa data begin.
void ReadTgaExtension(TBoundedReader& reader, int64_t start, TIOParamsVals& params);

}  // namespace velkaro
