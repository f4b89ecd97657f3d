/*
 * Decodes anymap rasters row by row into the sink's rows. ASCII bits and samples come byte by byte
 * through the scanner, while packed bits and binary samples come a row at a time through the
 * bounded reader. Each decoder calls sink.EndedEarly at the row where the data ran out, and
 * returns once sink.Progress reports true.
 */
#include "formats/pnm/pxmraster.h"

#include <algorithm>
#include <vector>

#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

// Bit 7 of byte x / 8 holds pixel x: for x = 10 the mask is 0x20 in byte 1.
void SetBit(uint8_t* row, int64_t x, bool value) {
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    if (value) {
        row[x / 8] |= bit;
    } else {
        row[x / 8] &= static_cast<uint8_t>(~bit);
    }
}

// The next "0" or "1" of a plain bitmap as white (true) or black, skipping comments and
// every other byte; nullopt at the end.
std::optional<bool> NextBit(TPxmScanner& scanner) {
    // Only '0' and '1' count; a '#' swallows the rest of its line, so the digits of a comment are
    // not read as pixels.
    for (int byte = scanner.Next(); byte >= 0; byte = scanner.Next()) {
        // The file's 0 is white, and an ie1g row stores white as a set bit.
        if (byte == '0') return true;
        if (byte == '1') return false;
        if (byte == '#') scanner.ReadCommentText();
    }
    return std::nullopt;
}

}  // namespace

void DecodeAsciiBits(TPxmScanner& scanner, TRowSink& sink) {
    for (int64_t y = 0; y < sink.Height(); ++y) {
        uint8_t* row = sink.Row(y);
        for (int64_t x = 0; x < sink.Width(); ++x) {
            const std::optional<bool> white = NextBit(scanner);
            if (!white) return sink.EndedEarly(y);
            SetBit(row, x, *white);
        }
        if (sink.Progress(y + 1)) return;
    }
}

void DecodeAsciiSamples(TPxmScanner& scanner, TRowSink& sink, int samplesPerPixel,
                        const TPxmSampleScale& scale) {
    const TIEPixelFormat format = sink.Bitmap().PixelFormat();
    int64_t samples[3] = {};
    for (int64_t y = 0; y < sink.Height(); ++y) {
        uint8_t* row = sink.Row(y);
        for (int64_t x = 0; x < sink.Width(); ++x) {
            for (int s = 0; s < samplesPerPixel; ++s) {
                const std::optional<int64_t> sample = scanner.ReadSample();
                if (!sample) return sink.EndedEarly(y);  // the missing samples stay 0
                samples[s] = *sample;
            }
            StorePxmPixel(samples, samplesPerPixel, scale, format, row, x);
        }
        if (sink.Progress(y + 1)) return;
    }
}

void DecodePackedBits(TBoundedReader& reader, TRowSink& sink, bool invert) {
    const int64_t rowBytes = (sink.Width() + 7) / 8;
    // One row of room, or less when the data hold less than a row; with nothing left the vector is
    // empty, ReadZeroFilled gives 0 and row 0 ends early.
    std::vector<uint8_t> packed(static_cast<size_t>(std::min(rowBytes, reader.Remaining())));
    for (int64_t y = 0; y < sink.Height(); ++y) {
        const int64_t got = reader.ReadZeroFilled(packed);
        uint8_t* row = sink.Row(y);
        // Only the bytes read are copied; inverting turns the file's black-as-1 into the buffer's
        // white-as-1.
        for (int64_t i = 0; i < got; ++i)
            row[i] = invert ? static_cast<uint8_t>(~packed[i]) : packed[i];
        if (got < rowBytes) return sink.EndedEarly(y);
        if (sink.Progress(y + 1)) return;
    }
}

void DecodeBinarySamples(TBoundedReader& reader, TRowSink& sink, int samplesPerPixel,
                         int bytesPerSample, const TPxmSampleScale& scale) {
    const TIEPixelFormat format = sink.Bitmap().PixelFormat();
    // Width 10 with three 2-byte samples: pixelBytes 6, rowBytes 60.
    const int64_t pixelBytes = int64_t{samplesPerPixel} * bytesPerSample;
    const int64_t rowBytes = sink.Width() * pixelBytes;
    // A row never needs more room than the data still hold.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(rowBytes, reader.Remaining())));
    int64_t samples[3] = {};
    for (int64_t y = 0; y < sink.Height(); ++y) {
        const int64_t got = reader.ReadZeroFilled(bytes);
        uint8_t* row = sink.Row(y);
        // Integer division drops a trailing partial pixel, so only whole pixels are stored.
        for (int64_t x = 0; x < got / pixelBytes; ++x) {
            const uint8_t* in = bytes.data() + x * pixelBytes;
            for (int s = 0; s < samplesPerPixel; ++s) {
                // Two-byte samples are big-endian and sit 2 bytes apart within the pixel.
                samples[s] = bytesPerSample == 2 ? GetBE16(in + 2 * s) : in[s];
            }
            StorePxmPixel(samples, samplesPerPixel, scale, format, row, x);
        }
        if (got < rowBytes) return sink.EndedEarly(y);
        if (sink.Progress(y + 1)) return;
    }
}

}  // namespace velkaro
