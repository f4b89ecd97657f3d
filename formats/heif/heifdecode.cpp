#include "formats/heif/heifdecode.h"

#include "formats/heif/heiflibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/toolkit/rgbrows.h"
#include "formats/toolkit/sparecores.h"

namespace velkaro {
namespace {

struct TImageDeleter {
    void operator()(const heif_image* image) const { heiflib::heif_image_release(image); }
};
struct TOptionsDeleter {
    void operator()(heif_decoding_options* options) const {
        heiflib::heif_decoding_options_free(options);
    }
};

// Tiles decoded so far, as percent of all (libheif reports grid pictures tile by tile).
void StartTiles(heif_progress_step, int tiles, void* user) {
    static_cast<TProgressRec*>(user)->per1 = tiles > 0 ? 100.0 / tiles : 0;
}
void TileDone(heif_progress_step, int tiles, void* user) {
    static_cast<TProgressRec*>(user)->Report(tiles);
}
void EndTiles(heif_progress_step, void*) {}

std::unique_ptr<const heif_image, TImageDeleter> Decode(heif_context* context,
                                                        const heif_image_handle* picture,
                                                        heif_chroma chroma,
                                                        TProgressRec& progress) {
    std::unique_ptr<heif_decoding_options, TOptionsDeleter> options(
        heiflib::heif_decoding_options_alloc());
    if (!options) return nullptr;
    options->start_progress = StartTiles;
    options->on_progress = TileDone;
    options->end_progress = EndTiles;
    options->progress_user_data = &progress;
    const std::vector<TCoreLease> leases = LeaseSpareCores();
    // One thread more than the spare cores: this one only waits for them.
    heiflib::heif_context_set_max_decoding_threads(
        context, leases.empty() ? 0 : static_cast<int>(leases.size()) + 1);
    heif_image* image = nullptr;
    const heif_error error =
        heiflib::heif_decode_image(picture, &image, heif_colorspace_RGB, chroma, options.get());
    std::unique_ptr<const heif_image, TImageDeleter> owned(image);
    if (error.code != heif_error_Ok) return nullptr;
    return owned;
}

// A file may store its colours multiplied by their alpha; libheif hands them out so. Divided
// again here (rounded), they are what the picture shows over any background; fully
// transparent pixels keep their zeros. `Sample` is uint8_t or uint16_t, `top` its largest value.
template <typename Sample>
void UndoPremultipliedAlpha(uint8_t* rgba, int32_t width, uint32_t top) {
    for (int32_t x = 0; x < width; ++x, rgba += 4 * sizeof(Sample)) {
        Sample pixel[4];
        std::memcpy(pixel, rgba, sizeof pixel);  // deep rows may sit at any address
        const uint32_t alpha = pixel[3];
        if (alpha == 0 || alpha >= top) continue;
        for (int c = 0; c < 3; ++c) {
            pixel[c] = static_cast<Sample>(std::min(top, (pixel[c] * top + alpha / 2) / alpha));
        }
        std::memcpy(rgba, pixel, sizeof pixel);
    }
}

}  // namespace

bool DecodeHeifPicture(heif_context* context, const heif_image_handle* picture, bool alpha,
                       TRgbRowTarget& target, TProgressRec& progress) {
    const bool deep = heiflib::heif_image_handle_get_luma_bits_per_pixel(picture) > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    const auto image = Decode(context, picture, chroma, progress);
    if (!image || progress.IsAborting()) return false;
    const int width = heiflib::heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heiflib::heif_image_get_height(image.get(), heif_channel_interleaved);
    // libheif keeps the size the coded stream gives, whatever the file declared (and the size
    // ceiling was held against): a picture of another size is bad data.
    if (width != heiflib::heif_image_handle_get_width(picture) ||
        height != heiflib::heif_image_handle_get_height(picture)) {
        return false;
    }
    const int bits =
        heiflib::heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* rows =
        heiflib::heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (rows == nullptr || !target.Begin(width, height, alpha, true)) return false;
    const int channels = alpha ? 4 : 3;
    const bool premultiplied =
        alpha && heiflib::heif_image_handle_is_premultiplied_alpha(picture) != 0;
    std::vector<uint8_t> straight(premultiplied ? static_cast<size_t>(width) * 4 * (deep ? 2 : 1)
                                                : 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows + static_cast<ptrdiff_t>(y) * stride;
        if (premultiplied) {
            std::memcpy(straight.data(), row, straight.size());
            if (deep) {
                UndoPremultipliedAlpha<uint16_t>(straight.data(), width,
                                                 (1u << std::clamp(bits, 8, 16)) - 1);
            } else {
                UndoPremultipliedAlpha<uint8_t>(straight.data(), width, 255);
            }
            row = straight.data();
        }
        if (deep) {
            target.PutDeepRow(y, 0, width, row, channels, bits);
        } else {
            target.PutRow(y, 0, width, row, channels);
        }
        if (progress.IsAborting()) return false;
    }
    return true;
}

}  // namespace velkaro
