/*
 * Copies a HEIF picture's colour profile and metadata blocks into the record. The profile is the
 * ICC one stored in the file, or else one built from its nclx description. The first EXIF block
 * that TakeOffsetExif accepts and the first XMP block are taken. Once EXIF is present the
 * orientation is set to 1.
 */
#include "formats/heif/heifmetadata.h"

#include "formats/heif/heiflibrary.h"

#include <cstring>
#include <vector>

#include "formats/heif/heifcolour.h"
#include "formats/ioparams.h"
#include "formats/toolkit/metadatablocks.h"

namespace velkaro {
namespace {

constexpr char kXmpContentType[] = "application/rdf+xml";

std::vector<uint8_t> Block(const heif_image_handle* picture, heif_item_id id) {
    // The block is sized by libheif first; a failed fetch gives an empty block rather than a
    // partly filled one.
    std::vector<uint8_t> data(heiflib::heif_image_handle_get_metadata_size(picture, id));
    if (heiflib::heif_image_handle_get_metadata(picture, id, data.data()).code != heif_error_Ok)
        return {};
    return data;
}

// XMP is stored as a "mime" item with the RDF content type; other mime blocks are passed over.
bool IsXmp(const heif_image_handle* picture, heif_item_id id) {
    const char* type = heiflib::heif_image_handle_get_metadata_type(picture, id);
    const char* content = heiflib::heif_image_handle_get_metadata_content_type(picture, id);
    return type != nullptr && content != nullptr && std::strcmp(type, "mime") == 0 &&
           std::strcmp(content, kXmpContentType) == 0;
}

void TakeBlocks(const heif_image_handle* picture, TIOParamsVals& params,
                const TProgressRec& progress) {
    // A null type filter counts blocks of every type.
    const int count = heiflib::heif_image_handle_get_number_of_metadata_blocks(picture, nullptr);
    if (count <= 0) return;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heiflib::heif_image_handle_get_list_of_metadata_block_IDs(picture, nullptr,
                                                                                 ids.data(), count);
    bool exif = false;
    bool xmp = false;
    // Only the IDs libheif actually listed are read, which may be fewer than count.
    for (int i = 0; i < listed; ++i) {
        const char* type = heiflib::heif_image_handle_get_metadata_type(picture, ids[i]);
        if (!exif && type != nullptr && std::strcmp(type, "Exif") == 0) {
            // exif stays false when TakeOffsetExif rejects the block, so a later EXIF block gets
            // its turn. XMP, by contrast, is marked taken whatever TakeXmpPacket does.
            exif = TakeOffsetExif(Block(picture, ids[i]), params, progress);
        } else if (!xmp && IsXmp(picture, ids[i])) {
            TakeXmpPacket(Block(picture, ids[i]), params);
            xmp = true;
        }
    }
}

void TakeProfile(const heif_image_handle* picture, TIOParamsVals& params) {
    const heif_color_profile_type type = heiflib::heif_image_handle_get_color_profile_type(picture);
    // The prof and rICC types carry an ICC profile; any other type, nclx or none, goes through the
    // colour description instead.
    if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) {
        TakeIccProfile(ProfileOfColourDescription(picture), params);
        return;
    }
    std::vector<uint8_t> profile(heiflib::heif_image_handle_get_raw_color_profile_size(picture));
    // An empty or unreadable stored profile leaves the record without one; it does not fall back
    // to the colour description.
    if (profile.empty() ||
        heiflib::heif_image_handle_get_raw_color_profile(picture, profile.data()).code !=
            heif_error_Ok) {
        return;
    }
    TakeIccProfile(profile, params);
}

}  // namespace

void TakeHeifMetadata(const heif_image_handle* picture, TIOParamsVals& params,
                      const TProgressRec& progress) {
    TakeProfile(picture, params);
    TakeBlocks(picture, params, progress);
    if (params.HasExif) params.SetOrientation(1);
}

}  // namespace velkaro
