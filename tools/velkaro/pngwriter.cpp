/*
 * Encodes rows from a caller's callback into an 8-bit RGB or RGBA PNG and writes them through a
 * replacement file that is committed only when encoding succeeds. WritePng builds a RowContext
 * holding the row source, one reusable row buffer, the file and an error buffer. EncodePng gives
 * that context to libpng as its I/O pointer. WriteBytes turns an exception from the file into a
 * libpng error, which jumps back to the setjmp in EncodePng. The error text comes back through the
 * context's char buffer, and writeFailed tells WritePng whether that text already names the file.
 */
#include "tools/velkaro/pngwriter.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "base/platform.h"

namespace velkaro::cli {

namespace {

struct RowContext {
    const PngRowSource* rows;
    std::vector<uint8_t>* buffer;
    platform::TFileReplacement* file;
    char* error;
    size_t errorSize;
    bool writeFailed;  // the error is the file's, and names it
};

// libpng must not be unwound by an exception: a failed write becomes a libpng error.
void WriteBytes(png_structp png, png_bytep data, size_t length) {
    auto* context = static_cast<RowContext*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        context->file->Write(data, static_cast<int64_t>(length));
    } catch (const std::exception& e) {
        std::snprintf(context->error, context->errorSize, "%s", e.what());
        failed = true;
    }
    // Set before png_error, which does not return; this flag is how WritePng learns that the
    // message came from the file.
    context->writeFailed = failed;
    if (failed) png_error(png, "write failed");
}

void FlushNothing(png_structp) {}

// libpng reports errors by longjmp, so this frame holds only trivially destructible state;
// the row callback runs C++ code that does not throw.
bool EncodePng(int32_t width, int32_t height, bool alpha, RowContext* context) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when a later libpng call jumps back here, so this branch handles both
    // a missing info struct and any encoder error.
    if (!info || setjmp(png_jmpbuf(png))) {
        // Empty unless WriteBytes stored an exception text; in that case a generic text takes its
        // place.
        if (context->error[0] == '\0') {
            std::snprintf(context->error, context->errorSize, "the PNG encoder failed");
        }
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, context, WriteBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        (*context->rows)(y, context->buffer->data());
        png_write_row(png, context->buffer->data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string WritePng(const std::string& path, int32_t width, int32_t height, bool alpha,
                     const PngRowSource& rows) {
    try {
        platform::TFileReplacement file(path);
        // One row of bytes: width × 4 with alpha, × 3 without; for example width 100 in RGB needs
        // 300 bytes.
        std::vector<uint8_t> buffer(static_cast<size_t>(width) * (alpha ? 4 : 3));
        char error[512] = "";
        RowContext context{&rows, &buffer, &file, error, sizeof error, false};
        if (!EncodePng(width, height, alpha, &context)) {
            // A file error already carries the file's name; otherwise the path is put in front, as
            // in "cannot write out.png: the PNG encoder failed".
            return context.writeFailed ? std::string(error) : "cannot write " + path + ": " + error;
        }
        // Runs only after the whole encode has succeeded.
        file.Commit();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace velkaro::cli
