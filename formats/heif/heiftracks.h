// The picture sequence of a HEIF or AVIF file (brands msf1, avis): a movie track beside the
// still pictures, which libheif does not read. Only its frame count is taken, for the record.
#pragma once

#include <cstdint>

#include "formats/streams.h"

namespace velkaro {

// The samples of the first track's sample-size box (moov/trak/mdia/minf/stbl/stsz or stz2),
// read from the stream's position on; 0 when the file has no track. The position is kept.
int32_t CountSequenceFrames(TStream& stream);

}  // namespace velkaro
