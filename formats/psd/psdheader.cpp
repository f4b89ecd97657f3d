/*
 * Turns the fixed 26-byte header into a TPsdHeader by reading its big-endian fields, without
 * checking anything; Valid, TargetFormat and Decodable then judge the result. Valid only bounds
 * the fields, TargetFormat chooses the decoded pixel format from depth and mode, and Decodable
 * joins both with the need for at least the mode's colour channels.
 */
#include "formats/psd/psdheader.h"

#include <algorithm>

#include "formats/toolkit/endian.h"

namespace velkaro {

bool TPsdHeader::Valid() const {
    // Mode is unsigned, so only its upper bound is tested; modes 5 to 7 pass here but get ieNone
    // from TargetFormat.
    return signature == std::array<uint8_t, 4>{'8', 'B', 'P', 'S'} && version == 1 &&
           channels >= 1 && channels <= 24 && depth >= 1 && depth <= 16 && mode <= pmLab;
}

int TPsdHeader::ColourChannels() const {
    // Bitmap, grey, indexed, duotone and multichannel all count one colour channel.
    switch (mode) {
        case pmRGB:
        case pmLab:
            return 3;
        case pmCMYK:
            return 4;
        default:
            return 1;
    }
}

TIEPixelFormat TPsdHeader::TargetFormat() const {
    // Depth 1 is decoded only for bitmap mode, and bitmap mode at depth 8 reaches the default
    // below and gives ieNone.
    if (depth == 1) return mode == pmBitmap ? ie1g : ieNone;
    if (depth != 8 && depth != 16) return ieNone;
    const bool wide = depth == 16;
    switch (mode) {
        case pmGrayscale:
        case pmDuotone:
            return wide ? ieGray16 : ie8g;
        case pmIndexed:
            return wide ? ieNone : ie8p;
        case pmRGB:
            return wide ? ieRGB48 : ie24RGB;
        case pmCMYK:
            // CMYK and Lab keep one format at both depths; 16-bit samples are cut to their high
            // byte when stored.
            return ieCMYK;
        case pmLab:
            return ieCIELab;
        default:
            return ieNone;
    }
}

bool TPsdHeader::Decodable() const {
    // An RGB header with 2 channels is Valid but not Decodable.
    return Valid() && TargetFormat() != ieNone && channels >= ColourChannels();
}

TPsdHeader ParsePsdHeader(const std::array<uint8_t, kPsdHeaderSize>& bytes) {
    TPsdHeader header;
    std::copy_n(bytes.begin(), 4, header.signature.begin());
    // Bytes 6 to 11 are not read.
    header.version = GetBE16(&bytes[4]);
    header.channels = GetBE16(&bytes[12]);
    header.height = GetBE32(&bytes[14]);
    header.width = GetBE32(&bytes[18]);
    header.depth = GetBE16(&bytes[22]);
    header.mode = GetBE16(&bytes[24]);
    return header;
}

}  // namespace velkaro
