/*
 * Maps a packed pixel depth to BitsPerSample and SamplesPerPixel in the reader's record.
 */
#include "formats/toolkit/samplelayout.h"

#include "formats/ioparams.h"

namespace velkaro {

void SetPackedPixelLayout(int pixelBits, TIOParamsVals& params) {
    switch (pixelBits) {
        case 1:
        case 4:
        case 8:
            params.BitsPerSample = pixelBits, params.SamplesPerPixel = 1;
            break;
        case 16:
            // Three 5-bit samples take 15 of the 16 bits; one bit holds no sample.
            params.BitsPerSample = 5, params.SamplesPerPixel = 3;
            break;
        case 24:
            params.BitsPerSample = 8, params.SamplesPerPixel = 3;
            break;
        case 32:
            params.BitsPerSample = 8, params.SamplesPerPixel = 4;
            break;
        // Depths such as 2 or 15 keep the record's earlier values.
        default:
            break;
    }
}

}  // namespace velkaro
