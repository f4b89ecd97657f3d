// libheif, loaded when a HEIF or AVIF picture is first read: with its codecs it costs every
// process that links it some milliseconds at start. Each function the reader calls is a
// pointer of the same name in namespace heiflib, bound by LoadHeifLibrary.
#pragma once

#include <libheif/heif.h>

#define VELKARO_HEIF_FUNCTIONS(X)                       \
    X(heif_init)                                        \
    X(heif_context_alloc)                               \
    X(heif_context_free)                                \
    X(heif_context_read_from_reader)                    \
    X(heif_context_get_primary_image_handle)            \
    X(heif_context_get_number_of_top_level_images)      \
    X(heif_context_set_max_decoding_threads)            \
    X(heif_image_handle_release)                        \
    X(heif_image_handle_get_width)                      \
    X(heif_image_handle_get_height)                     \
    X(heif_image_handle_get_ispe_width)                 \
    X(heif_image_handle_get_ispe_height)                \
    X(heif_image_handle_get_luma_bits_per_pixel)        \
    X(heif_image_handle_has_alpha_channel)              \
    X(heif_image_handle_is_premultiplied_alpha)         \
    X(heif_image_handle_get_color_profile_type)         \
    X(heif_image_handle_get_raw_color_profile_size)     \
    X(heif_image_handle_get_raw_color_profile)          \
    X(heif_image_handle_get_nclx_color_profile)         \
    X(heif_nclx_color_profile_free)                     \
    X(heif_image_handle_get_number_of_metadata_blocks)  \
    X(heif_image_handle_get_list_of_metadata_block_IDs) \
    X(heif_image_handle_get_metadata_type)              \
    X(heif_image_handle_get_metadata_content_type)      \
    X(heif_image_handle_get_metadata_size)              \
    X(heif_image_handle_get_metadata)                   \
    X(heif_decoding_options_alloc)                      \
    X(heif_decoding_options_free)                       \
    X(heif_decode_image)                                \
    X(heif_image_release)                               \
    X(heif_image_get_width)                             \
    X(heif_image_get_height)                            \
    X(heif_image_get_bits_per_pixel_range)              \
    X(heif_image_get_plane_readonly)

namespace velkaro::heiflib {

#define VELKARO_DECLARE_POINTER(name) extern decltype(&::name) name;
VELKARO_HEIF_FUNCTIONS(VELKARO_DECLARE_POINTER)
#undef VELKARO_DECLARE_POINTER

}  // namespace velkaro::heiflib

namespace velkaro {

// Loads libheif and binds every pointer, once per process; false when the library or one
// of its functions is missing (the pictures then do not load).
bool LoadHeifLibrary();

}  // namespace velkaro
