// Byte-level scans of a JPEG stream made before the codec sees it.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/streams.h"

namespace velkaro {

// Position of the first FF D8 FF at the stream's position or up to 149 bytes after it, or -1.
// The stream is left where it was.
int64_t FindJpegStart(TStream& stream);

// Collects the "ICC_PROFILE" APP2 chunks from the stream's position up to the frame header
// and joins their profile bytes in sequence-number order (empty when there are none). The
// stream is left where it was.
std::vector<uint8_t> ReadJpegIccChunks(TStream& stream);

}  // namespace velkaro
