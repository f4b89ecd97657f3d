// Data sub-blocks: a size byte and that many bytes, repeated up to a zero size byte. A file may
// end inside them; reads then stop at the end of the stream.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

// The bytes of the next sub-block; empty at the zero size byte (which is consumed) or at the
// end of the stream. A sub-block longer than what is left gives what is left.
std::vector<uint8_t> ReadGifSubBlock(TBoundedReader& reader);
// Every sub-block's bytes joined, up to the zero size byte or the end of the stream.
std::vector<uint8_t> ReadGifSubBlocks(TBoundedReader& reader);
// Moves past every sub-block without keeping them. Result: the zero size byte ended them (not
// the end of the stream).
bool SkipGifSubBlocks(TBoundedReader& reader);

}  // namespace velkaro
