// Buffer operations that rest on the pixel-format conversion.
#include <cstring>

#include "image/convert.h"
#include "image/vazadirer.h"

namespace velkaro {

// An empty bitmap only records the new format. Otherwise the pixels move into a holder, the bitmap
// is reallocated in the new format and ConvertPixels fills it from the holder. If reallocation
// fails, the old content is put back.
bool TIEBitmap::SetPixelFormat(TIEPixelFormat format) {
    if (format == PixelFormat()) return true;
    if (IsEmpty()) {
        content_.format = format;
        return true;
    }
    TIEBitmap holder;
    MoveContentTo(holder);
    if (!Reallocate(holder.Width(), holder.Height(), format)) {
        RestoreContentFrom(holder);
        return false;
    }
    ConvertPixels(*this, holder);
    // The alpha channel belongs to the picture, whatever its format.
    if (!content_.alpha && holder.content_.alpha && !isAlphaBuffer_) {
        content_.alpha = std::move(holder.content_.alpha);
    }
    return true;
}

void TIEBitmap::Fill(double value) {
    if (IsEmpty()) return;
    const TColor color = static_cast<TColor>(value);
    const TRGB rgb = ColorToRGB(color);
    uint8_t pixel[8] = {};
    // Bytes per pixel from the depth. ie1g gives 0 and is set to 1 below, so whole bytes of eight
    // pixels are filled.
    int bytes = BitsPerPixel() / 8;
    bool full = false;
    switch (PixelFormat()) {
        case ie1g:
            pixel[0] = value != 0 ? 255 : 0;
            bytes = 1;
            full = value != 0;
            break;
        case ie8p:
        case ie8g:
            // The colour's low byte, its red channel, serves as the grey level or palette index.
            pixel[0] = static_cast<uint8_t>(color);
            full = pixel[0] == 255;
            break;
        case ieGray16: {
            const auto word = static_cast<uint16_t>(color);
            std::memcpy(pixel, &word, sizeof word);
            full = word == 65535;
            break;
        }
        case ie32f: {
            // The float level is the value itself, not a colour, so 1.0 is the top level.
            const auto level = static_cast<float>(value);
            std::memcpy(pixel, &level, sizeof level);
            full = level == 1.0F;
            break;
        }
        case ieRGB48: {
            const uint16_t words[3] = {static_cast<uint16_t>(rgb.r * 257),
                                       static_cast<uint16_t>(rgb.g * 257),
                                       static_cast<uint16_t>(rgb.b * 257)};
            std::memcpy(pixel, words, sizeof words);
            // full records a white fill, with all three colour bytes 0xFF. The grey cases check
            // their top level instead.
            full = (color & 0xFFFFFF) == 0xFFFFFF;
            break;
        }
        case ieRGB32:
            pixel[0] = rgb.b, pixel[1] = rgb.g, pixel[2] = rgb.r;
            full = (color & 0xFFFFFF) == 0xFFFFFF;
            break;
        case ie24RGB:
        case ieCMYK:
        case ieCIELab:
        default: {
            const uint8_t source[3] = {rgb.b, rgb.g, rgb.r};
            // One B,G,R pixel is converted into the bitmap's format, such as CMYK or Lab, through
            // ConvertRow.
            ConvertRow(ie24RGB, source, PixelFormat(), pixel, 1);
            full = (color & 0xFFFFFF) == 0xFFFFFF;
            break;
        }
    }
    FillRowsWith(pixel, bytes);
    content_.opaque = full;
}

}  // namespace velkaro
