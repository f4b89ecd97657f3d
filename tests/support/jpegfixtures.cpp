/*
 * Builds JPEG fixtures straight through libjpeg and takes them apart again, so tests can check the
 * library's reader and writer against the codec itself. EncodeJpegFixture turns a TJpegFixtureSpec
 * into file bytes, ListJpegSegments walks the header segments of such bytes, and DecodeJpegFixture
 * decodes them with the codec's defaults. PatternSample is the shared pixel source: the encoder
 * falls back to it, and MakePatternBitmap fills a bitmap with the same values, so both sides of a
 * comparison start from one pattern. Codec errors go to FailFixture, which aborts.
 */
#include "support/jpegfixtures.h"

#include <cstdlib>

namespace velkaro::testing {
namespace {

// Fixture code runs only on data the test made itself, so a codec error is a broken test:
// it stops the program loudly (an exception must not cross the codec's C frames).
[[noreturn]] void FailFixture(j_common_ptr cinfo) {
    // The codec formats its pending error message into this buffer, which is sized to its maximum
    // message length.
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    std::fprintf(stderr, "fixture codec error: %s\n", text);
    std::abort();
}

}  // namespace

uint8_t PatternSample(int x, int y, int component) {
    // The mask keeps the sum to one byte: (1, 2, 0) gives 7 + 6 + 0 + 0 = 13, and (5, 5, 1) gives
    // 35 + 15 + 61 + 5 = 116.
    return static_cast<uint8_t>((x * 7 + y * 3 + component * 61 + (x * y) / 5) & 0xFF);
}

std::vector<uint8_t> EncodeJpegFixture(const TJpegFixtureSpec& spec) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = FailFixture;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The codec allocates and grows `buffer` and sets `size`, and the caller frees it after the
    // codec is destroyed.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(spec.width);
    cinfo.image_height = static_cast<JDIMENSION>(spec.height);
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.inputColorSpace;
    // The defaults depend on in_color_space, so it must be set first, and they reset the density
    // and sampling fields set below.
    jpeg_set_defaults(&cinfo);
    // Setting the colour space resets the sampling factors and the JFIF flag, so those are
    // overridden only after this call.
    jpeg_set_colorspace(&cinfo, spec.fileColorSpace);
    cinfo.density_unit = spec.densityUnit;
    cinfo.X_density = spec.xDensity;
    cinfo.Y_density = spec.yDensity;
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    if (spec.fileColorSpace == JCS_YCbCr) {
        cinfo.comp_info[0].h_samp_factor = spec.lumaH;
        cinfo.comp_info[0].v_samp_factor = spec.lumaV;
    }
    if (!spec.writeJfif) cinfo.write_JFIF_header = FALSE;
    // Progression is set after the colour space so that its scan script matches the file's
    // components.
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_in_rows = spec.restartRows;
    // Starting compression writes SOI and the codec's own header segments, so the extra markers
    // land after them and before any scanline.
    jpeg_start_compress(&cinfo, TRUE);
    for (const auto& m : spec.markers) {
        jpeg_write_marker(&cinfo, m.marker, m.data.data(), static_cast<unsigned>(m.data.size()));
    }
    const auto sample = spec.sample ? spec.sample : PatternSample;
    // A single row buffer is reused for every scanline, with pixels interleaved, for example 16
    // pixels × 3 components = 48 samples.
    std::vector<JSAMPLE> row(static_cast<size_t>(spec.width) * spec.components);
    JSAMPROW rows[1] = {row.data()};
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < spec.components; ++c)
                row[x * spec.components + c] = sample(x, y, c);
        }
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The output is copied out before destroy and free release the codec's buffer.
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return jpeg;
}

std::vector<TJpegSegment> ListJpegSegments(const std::vector<uint8_t>& jpeg) {
    std::vector<TJpegSegment> segments;
    if (jpeg.size() < 2 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return segments;
    segments.push_back({0xD8, {}});
    size_t p = 2;
    // The loop ends at the first byte that is not 0xFF at a segment start, or when fewer than four
    // bytes are left.
    while (p + 4 <= jpeg.size() && jpeg[p] == 0xFF) {
        const uint8_t marker = jpeg[p + 1];
        // The big-endian length counts its own two bytes: FF E0 00 10 gives 16, so the data is 14
        // bytes and the next segment starts 18 bytes on.
        const size_t length = (jpeg[p + 2] << 8) | jpeg[p + 3];
        // A length below 2 or one that runs past the end stops the listing, leaving the segments
        // found so far.
        if (length < 2 || p + 2 + length > jpeg.size()) break;
        segments.push_back(
            {marker, std::vector<uint8_t>(jpeg.begin() + p + 4, jpeg.begin() + p + 2 + length)});
        // Entropy-coded data follows SOS and has no length field, so the walk stops here.
        if (marker == 0xDA) break;
        p += 2 + length;
    }
    return segments;
}

TDecodedJpeg DecodeJpegFixture(const std::vector<uint8_t>& jpeg) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = FailFixture;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    TDecodedJpeg decoded;
    // These header values are known once the header is read, before decompression starts.
    decoded.fileColorSpace = cinfo.jpeg_color_space;
    decoded.progressive = cinfo.progressive_mode != 0;
    jpeg_start_decompress(&cinfo);
    // The output size and component count are set only by jpeg_start_decompress.
    decoded.width = static_cast<int>(cinfo.output_width);
    decoded.height = static_cast<int>(cinfo.output_height);
    decoded.components = cinfo.output_components;
    const size_t rowSize = static_cast<size_t>(decoded.width) * decoded.components;
    decoded.samples.resize(rowSize * decoded.height);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is read straight into its row of `samples`, at offset rowSize ×
        // output_scanline.
        JSAMPROW rows[1] = {decoded.samples.data() + rowSize * cinfo.output_scanline};
        jpeg_read_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return decoded;
}

std::unique_ptr<TIEBitmap> MakePatternBitmap(int width, int height) {
    auto bitmap = std::make_unique<TIEBitmap>(width, height, ie24RGB);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = bitmap->ScanRow(y);
        for (int x = 0; x < width; ++x) {
            // The bitmap stores each pixel as blue, green, red, so byte 0 takes component 2 and
            // byte 2 takes component 0.
            row[3 * x] = PatternSample(x, y, 2);
            row[3 * x + 1] = PatternSample(x, y, 1);
            row[3 * x + 2] = PatternSample(x, y, 0);
        }
    }
    bitmap->ReleaseRows();
    return bitmap;
}

std::vector<uint8_t> BitmapBytes(TIEBitmap& bitmap) {
    // Bits are rounded up to whole bytes: a width of 3 at 1 bit gives 1 byte, and a width of 5 at
    // 24 bits gives 15.
    const size_t rowBytes = (static_cast<size_t>(bitmap.Width()) * bitmap.BitsPerPixel() + 7) / 8;
    std::vector<uint8_t> bytes;
    bytes.reserve(rowBytes * bitmap.Height());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* row = bitmap.ScanRow(y);
        bytes.insert(bytes.end(), row, row + rowBytes);
    }
    return bytes;
}

}  // namespace velkaro::testing
