// The built-in TIFF LZW decoder, installed as the process-wide default of the records' hook.
#pragma once

#include <cstdint>

#include "formats/lzwhooks.h"

namespace velkaro {

// Returns the next `rowLength` decoded bytes of the strip, or nullptr when the codes are
// broken (a code beyond the table, a table past 4096 entries). A strip whose codes end before
// a row is complete gives the rest of that row as zeros. Codes are read high bit first, with
// the code width growing one code early (at 511, 1023 and 2047); FillOrder 2 reverses the bits
// of each input byte first. Called with a null `input` it frees `state`.
const uint8_t* DecodeTiffLzw(const uint8_t* input, int64_t inputSize, int32_t rowLength,
                             TTiffLzwState*& state, int32_t fillOrder);

}  // namespace velkaro
