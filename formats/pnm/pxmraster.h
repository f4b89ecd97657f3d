// The rasters of anymaps and wireless bitmaps, rows from the top, into an allocated buffer.
// Each stops at the end of the data (the rows not reached stay as allocated) or when the
// sink's progress asks to stop.
#pragma once

#include "formats/pnm/pxmsamples.h"
#include "formats/pnm/pxmscanner.h"
#include "formats/toolkit/boundedreader.h"
#include "formats/toolkit/rowsink.h"

namespace velkaro {

// "P1": the characters 0 (white) and 1 (black), anything else between them skipped.
void DecodeAsciiBits(TPxmScanner& scanner, TRowSink& sink);
// "P2" and "P3": decimal samples, 1 or 3 per pixel.
void DecodeAsciiSamples(TPxmScanner& scanner, TRowSink& sink, int samplesPerPixel,
                        const TPxmSampleScale& scale);
// Packed rows of ceil(width / 8) bytes, first pixel in the high bit, straight into ie1g rows;
// `invert` for files where 1 means black.
void DecodePackedBits(TBoundedReader& reader, TRowSink& sink, bool invert);
// "P5" and "P6": 1 or 3 samples per pixel of 1 byte, or of 2 bytes big-endian.
void DecodeBinarySamples(TBoundedReader& reader, TRowSink& sink, int samplesPerPixel,
                         int bytesPerSample, const TPxmSampleScale& scale);

}  // namespace velkaro
