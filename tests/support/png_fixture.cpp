/*
 * Writes PNG fixtures with libpng from a TPngFixture, collecting the bytes in memory through a
 * write callback. Palette, transparency, background, physical size and text chunks are set only
 * when the spec holds them. textBefore is written with the header chunks, and textAfter follows
 * the image data. Rows are handed over already packed, as the file stores them.
 */
#include "support/png_fixture.h"

namespace velkaro::testing {
namespace {

// Each png_text points into the caller's strings instead of owning its text, so `texts` must
// outlive the write. It is taken by non-const reference because the key and text fields are
// non-const pointers.
std::vector<png_text> TextChunks(std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<png_text> chunks;
    for (auto& [key, value] : texts) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = key.data();
        chunk.text = value.data();
        chunk.text_length = value.size();
        chunks.push_back(chunk);
    }
    return chunks;
}

}  // namespace

// `f` is taken by value, so the strings and rows that libpng points into live until the function
// returns.
std::vector<uint8_t> EncodePng(TPngFixture f) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    // The compression buffer size sets how many bytes each IDAT chunk holds.
    png_set_compression_buffer_size(png, f.idatBytes);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType,
                 f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty()) {
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    }
    if (!f.transAlpha.empty()) {
        png_set_tRNS(png, info, f.transAlpha.data(), static_cast<int>(f.transAlpha.size()),
                     nullptr);
    }
    if (f.background) png_set_bKGD(png, info, &*f.background);
    if (f.physical) {
        png_set_pHYs(png, info, (*f.physical)[0], (*f.physical)[1], (*f.physical)[2]);
    }
    auto before = TextChunks(f.textBefore);
    if (!before.empty()) png_set_text(png, info, before.data(), static_cast<int>(before.size()));
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (auto& row : f.rows) rows.push_back(row.data());
    png_write_image(png, rows.data());
    auto after = TextChunks(f.textAfter);
    // Text set after png_write_info goes out with png_write_end, after the image data.
    if (!after.empty()) png_set_text(png, info, after.data(), static_cast<int>(after.size()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace velkaro::testing
