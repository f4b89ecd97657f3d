// The built-in GIF LZW decoder, the default of every record's GifLzwDecoder hook.
#pragma once

#include <cstdint>

namespace velkaro {

class TStream;

// Decodes one image's LZW data (minimum-code-size byte, data sub-blocks, zero-size block) into
// `output`: width x height palette indexes, rows top to bottom, filled in interlace order when
// `interlaced`. Pixels past the last row are dropped; rows the data never reach keep their
// bytes. On success the stream is left after the zero-size block. A broken stream (minimum code
// size outside 2..9, a code beyond the next free one, an end code right after a clear code with
// data left) puts the stream back where it was, which the caller takes as failure.
void DecodeGifLzw(TStream& stream, int32_t height, int32_t width, uint8_t* output, bool interlaced);

}  // namespace velkaro
