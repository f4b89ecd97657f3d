// The 26-byte Photoshop file header and what it says about the pixels.
#pragma once

#include <array>
#include <cstdint>

#include "image/vazadirer.h"

namespace velkaro {

inline constexpr int64_t kPsdHeaderSize = 26;

enum TPsdColorMode : uint16_t {
    pmBitmap = 0,
    pmGrayscale = 1,
    pmIndexed = 2,
    pmRGB = 3,
    pmCMYK = 4,
    pmMultichannel = 7,
    pmDuotone = 8,
    pmLab = 9,
};

struct TPsdHeader {
    std::array<uint8_t, 4> signature{};
    uint16_t version = 0;
    uint16_t channels = 0;
    uint32_t height = 0;
    uint32_t width = 0;
    uint16_t depth = 0;
    uint16_t mode = 0;

    // Signature, version, channel count, depth and mode are ones a Photoshop file can have.
    bool Valid() const;
    // The depth and mode are decoded, and the file has at least the mode's colour channels.
    bool Decodable() const;
    // Channels that make up the colour (1, 3 or 4); the next one holds transparency.
    int ColourChannels() const;
    // The pixel format the channels are decoded into; ieNone when not Decodable.
    TIEPixelFormat TargetFormat() const;
    // Bytes of one stored row of `width` samples.
    int64_t RowBytes(int64_t sampleCount) const { return (sampleCount * depth + 7) / 8; }
};

TPsdHeader ParsePsdHeader(const std::array<uint8_t, kPsdHeaderSize>& bytes);

}  // namespace velkaro
