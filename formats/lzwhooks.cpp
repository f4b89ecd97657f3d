#include "formats/lzwhooks.h"

namespace velkaro {

// The built-in GIF and TIFF coders install themselves here when they are linked in.
TGifLzwDecoder DefaultGifLzwDecoder = nullptr;
TGifLzwEncoder DefaultGifLzwEncoder = nullptr;
TTiffLzwDecoder DefaultTiffLzwDecoder = nullptr;
TTiffLzwEncoder DefaultTiffLzwEncoder = nullptr;

}  // namespace velkaro
