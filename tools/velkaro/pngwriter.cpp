#include "tools/velkaro/pngwriter.h"

#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velkaro::cli {

namespace {

struct RowContext {
    const PngRowSource* rows;
    std::vector<uint8_t>* buffer;
};

// libpng reports errors by longjmp, so this frame holds only trivially destructible state;
// the row callback runs C++ code that does not throw.
bool EncodePng(FILE* file, int32_t width, int32_t height, bool alpha, RowContext* context,
               char* error, size_t errorSize) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        std::snprintf(error, errorSize, "the PNG encoder failed");
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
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
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return "cannot create " + path + ": " + std::strerror(errno);
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(width) * (alpha ? 4 : 3));
    RowContext context{&rows, &buffer};
    char error[128] = "";
    const bool encoded = EncodePng(file, width, height, alpha, &context, error, sizeof error);
    const bool closed = std::fclose(file) == 0;
    if (encoded && closed && std::rename(temporary.c_str(), path.c_str()) == 0) return {};
    const std::string reason = !encoded ? error : std::strerror(errno);
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + reason;
}

}  // namespace velkaro::cli
