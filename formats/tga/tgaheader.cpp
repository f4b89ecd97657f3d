/*
 * Decodes the 18-byte Targa header, whose words are little-endian, and checks it against the image
 * types and depths the reader handles.
 */
#include "formats/tga/tgaheader.h"

#include "formats/toolkit/endian.h"

namespace velkaro {

bool TTgaHeader::Valid() const {
    // Types 9 to 11 are the run-length forms of types 1 to 3; RunLength checks for type 9 or more.
    const bool type = (imageType >= 1 && imageType <= 3) || (imageType >= 9 && imageType <= 11);
    const bool knownDepth =
        depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
    return type && knownDepth;
}

bool TTgaHeader::MapEntriesReadable() const {
    // An 8-bit map is still skipped by its size, but it leaves the default colours in place.
    return mapEntryBits == 15 || mapEntryBits == 16 || mapEntryBits == 24 || mapEntryBits == 32;
}

TTgaHeader ParseTgaHeader(const std::array<uint8_t, kTgaHeaderSize>& bytes) {
    const uint8_t* p = bytes.data();
    TTgaHeader header;
    header.idLength = p[0];
    header.mapType = p[1];
    header.imageType = p[2];
    header.mapFirst = GetLE16(p + 3);
    header.mapLength = GetLE16(p + 5);
    header.mapEntryBits = p[7];
    header.xOrigin = GetLE16(p + 8);
    header.yOrigin = GetLE16(p + 10);
    header.width = GetLE16(p + 12);
    header.height = GetLE16(p + 14);
    header.depth = p[16];
    header.descriptor = p[17];
    return header;
}

}  // namespace velkaro
