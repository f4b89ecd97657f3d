// Typed access to single pixels, one getter and setter per pixel format.
#include <cstring>

#include "image/vazadirer.h"
#include "image/vazadirer_internal.h"

namespace velkaro {

using bitmap_internal::BitAt;
using bitmap_internal::SetBitAt;

namespace {

// A null address, such as one that is out of range, reads as a zero value.
template <typename T>
T LoadPixel(const uint8_t* address) {
    T value{};
    if (address) std::memcpy(&value, address, sizeof(T));
    return value;
}

// A null address stores nothing.
template <typename T>
void StorePixel(uint8_t* address, const T& value) {
    if (address) std::memcpy(address, &value, sizeof(T));
}

}  // namespace

// x is checked here; a y out of range gives a null row from ScanRow, which also syncs a platform
// bitmap's geometry first.
uint8_t* TIEBitmap::PixelAddress(int x, int y, int bytesPerPixel) {
    if (x < 0 || x >= Width()) return nullptr;
    uint8_t* row = ScanRow(y);
    return row ? row + static_cast<int64_t>(x) * bytesPerPixel : nullptr;
}

const uint8_t* TIEBitmap::PixelAddress(int x, int y, int bytesPerPixel) const {
    if (x < 0 || x >= Width()) return nullptr;
    const uint8_t* row = RowAddress(y);
    return row ? row + static_cast<int64_t>(x) * bytesPerPixel : nullptr;
}

// PixelAddress sees the byte index x/8, so the real x is checked separately; for x = 13 that is
// byte 1, bit 5 from the left (mask 0x04).
bool TIEBitmap::Pixels_ie1g(int x, int y) const {
    const uint8_t* byte = PixelAddress(x / 8, y, 1);
    return x >= 0 && x < Width() && byte && BitAt(byte, x & 7);
}

void TIEBitmap::SetPixels_ie1g(int x, int y, bool white) {
    if (x < 0 || x >= Width()) return;
    uint8_t* byte = PixelAddress(x / 8, y, 1);
    if (byte) SetBitAt(byte, x & 7, white);
}

uint8_t TIEBitmap::Pixels_ie8(int x, int y) const {
    return LoadPixel<uint8_t>(PixelAddress(x, y, 1));
}

void TIEBitmap::SetPixels_ie8(int x, int y, uint8_t value) {
    StorePixel(PixelAddress(x, y, 1), value);
    // Any value other than 255 makes the buffer non-opaque.
    if (value != 255) content_.opaque = false;
}

uint16_t TIEBitmap::Pixels_ieGray16(int x, int y) const {
    return LoadPixel<uint16_t>(PixelAddress(x, y, 2));
}

void TIEBitmap::SetPixels_ieGray16(int x, int y, uint16_t value) {
    StorePixel(PixelAddress(x, y, 2), value);
    // In 16-bit grey, only 65535 keeps the opaque flag.
    if (value != 65535) content_.opaque = false;
}

TRGB TIEBitmap::Pixels_ie24RGB(int x, int y) const {
    return LoadPixel<TRGB>(PixelAddress(x, y, 3));
}

void TIEBitmap::SetPixels_ie24RGB(int x, int y, TRGB value) {
    StorePixel(PixelAddress(x, y, 3), value);
}

float TIEBitmap::Pixels_ie32f(int x, int y) const {
    return LoadPixel<float>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ie32f(int x, int y, float value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

TCMYK TIEBitmap::Pixels_ieCMYK(int x, int y) const {
    return LoadPixel<TCMYK>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ieCMYK(int x, int y, TCMYK value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

TRGB48 TIEBitmap::Pixels_ieRGB48(int x, int y) const {
    return LoadPixel<TRGB48>(PixelAddress(x, y, 6));
}

void TIEBitmap::SetPixels_ieRGB48(int x, int y, TRGB48 value) {
    StorePixel(PixelAddress(x, y, 6), value);
}

TCIELab TIEBitmap::Pixels_ieCIELab(int x, int y) const {
    return LoadPixel<TCIELab>(PixelAddress(x, y, 3));
}

void TIEBitmap::SetPixels_ieCIELab(int x, int y, TCIELab value) {
    StorePixel(PixelAddress(x, y, 3), value);
}

TRGBA TIEBitmap::Pixels_ieRGB32(int x, int y) const {
    return LoadPixel<TRGBA>(PixelAddress(x, y, 4));
}

void TIEBitmap::SetPixels_ieRGB32(int x, int y, TRGBA value) {
    StorePixel(PixelAddress(x, y, 4), value);
}

}  // namespace velkaro
