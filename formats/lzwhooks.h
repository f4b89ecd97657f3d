// Replaceable LZW coders of the GIF and TIFF formats. Every parameter record starts with the
// process-wide defaults below; a caller may install other routines in a record.
#pragma once

#include <cstdint>

namespace velkaro {

class TStream;

// Decodes one GIF image's LZW data into `output` (width x height bytes, one palette index per
// byte, rows top to bottom; `interlaced` says in which order the rows arrive). On entry the
// stream is at the minimum-code-size byte; on success the routine leaves it after the
// terminating zero-size block; on failure it leaves the stream where it found it.
using TGifLzwDecoder = void (*)(TStream& stream, int32_t height, int32_t width, uint8_t* output,
                                bool interlaced);

// Encodes width x height palette indexes (`bitsPerPixel` bits of each used) as GIF LZW data,
// minimum-code-size byte and terminating zero-size block included.
using TGifLzwEncoder = void (*)(TStream& stream, int32_t width, int32_t height,
                                const uint8_t* pixels, int32_t bitsPerPixel, bool interlaced);

// Decoder state of one TIFF LZW strip; its layout belongs to the routine that creates it.
struct TTiffLzwState;

// Returns the next decoded row (`rowLength` bytes) of the strip `input` (`inputSize` bytes),
// or nullptr when the data are broken. The routine creates `state` on the first call of a
// strip and frees it (setting it to nullptr) when called with a null `input`.
using TTiffLzwDecoder = const uint8_t* (*)(const uint8_t* input, int64_t inputSize,
                                           int32_t rowLength, TTiffLzwState*& state,
                                           int32_t fillOrder);

// Appends the LZW coding of `inputSize` bytes to `output`.
using TTiffLzwEncoder = void (*)(TStream& output, const uint8_t* input, int64_t inputSize);

// The process-wide defaults installed in every new or reset record; also the fallback a reader
// uses when a record's hook is null. Null where the library has no built-in coder yet.
extern TGifLzwDecoder DefaultGifLzwDecoder;
extern TGifLzwEncoder DefaultGifLzwEncoder;
extern TTiffLzwDecoder DefaultTiffLzwDecoder;
extern TTiffLzwEncoder DefaultTiffLzwEncoder;

}  // namespace velkaro
