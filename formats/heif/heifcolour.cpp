/*
 * Turns a picture's nclx colour description into an ICC profile. CurveOf maps libheif's transfer
 * code to one of the curves RgbProfile builds, and NameOf labels the profile from the primaries
 * code and that curve. ProfileOfColourDescription fetches the description and gives nothing when
 * there is none, when its curve is unmapped, or when it amounts to sRGB. Otherwise it builds the
 * profile from the description's chromaticity coordinates.
 */
#include "formats/heif/heifcolour.h"

#include "formats/heif/heiflibrary.h"

#include <memory>
#include <optional>
#include <string>

#include "formats/toolkit/rgbprofile.h"

namespace velkaro {
namespace {

// Frees the description libheif allocates, so every return path in ProfileOfColourDescription
// releases it, early ones included.
struct TNclxFreer {
    void operator()(heif_color_profile_nclx* nclx) const {
        heiflib::heif_nclx_color_profile_free(nclx);
    }
};

// The BT.709 family of curves is shown on screens as sRGB is, as the pictures' sRGB siblings
// are: only the primaries then tell such a picture from sRGB.
std::optional<TTransferCurve> CurveOf(heif_transfer_characteristics transfer) {
    // Any code not listed here gives nullopt, and the caller then builds no profile at all.
    switch (transfer) {
        case heif_transfer_characteristic_ITU_R_BT_709_5:
        case heif_transfer_characteristic_unspecified:
        case heif_transfer_characteristic_ITU_R_BT_601_6:
        case heif_transfer_characteristic_SMPTE_240M:
        case heif_transfer_characteristic_IEC_61966_2_4:
        case heif_transfer_characteristic_ITU_R_BT_1361:
        case heif_transfer_characteristic_IEC_61966_2_1:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
        case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
            return TTransferCurve::Srgb;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_M:
            return TTransferCurve::Gamma22;
        case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G:
            return TTransferCurve::Gamma28;
        case heif_transfer_characteristic_linear:
            return TTransferCurve::Linear;
        default:
            return std::nullopt;
    }
}

std::string NameOf(heif_color_primaries primaries, TTransferCurve curve) {
    std::string name;
    // Unknown or unspecified primaries are named plain RGB. The name only labels the profile; the
    // coordinates that define it come from the description's fields.
    switch (primaries) {
        case heif_color_primaries_ITU_R_BT_709_5:
            name = "BT.709";
            break;
        case heif_color_primaries_ITU_R_BT_470_6_System_M:
            name = "BT.470 System M";
            break;
        case heif_color_primaries_ITU_R_BT_470_6_System_B_G:
            name = "BT.601 625 lines";
            break;
        case heif_color_primaries_ITU_R_BT_601_6:
            name = "BT.601 525 lines";
            break;
        case heif_color_primaries_SMPTE_240M:
            name = "SMPTE 240M";
            break;
        case heif_color_primaries_generic_film:
            name = "generic film";
            break;
        case heif_color_primaries_ITU_R_BT_2020_2_and_2100_0:
            name = "BT.2020";
            break;
        case heif_color_primaries_SMPTE_RP_431_2:
            name = "DCI-P3";
            break;
        case heif_color_primaries_SMPTE_EG_432_1:
            name = "Display P3";
            break;
        case heif_color_primaries_EBU_Tech_3213_E:
            name = "EBU Tech 3213";
            break;
        default:
            name = "RGB";
            break;
    }
    // sRGB-like curves add no suffix. For example, Display P3 primaries with the linear curve give
    // "Display P3 linear", and with the BT.709 curve just "Display P3".
    switch (curve) {
        case TTransferCurve::Srgb:
            return name;
        case TTransferCurve::Gamma22:
            return name + " gamma 2.2";
        case TTransferCurve::Gamma28:
            return name + " gamma 2.8";
        case TTransferCurve::Linear:
            return name + " linear";
    }
    // Keeps a return on every path should the curve hold a value outside the four cases above.
    return name;
}

}  // namespace

std::vector<uint8_t> ProfileOfColourDescription(const heif_image_handle* picture) {
    heif_color_profile_nclx* described = nullptr;
    const heif_error error = heiflib::heif_image_handle_get_nclx_color_profile(picture, &described);
    // libheif hands the description out also with an error about one of its codes.
    const std::unique_ptr<heif_color_profile_nclx, TNclxFreer> nclx(described);
    // An error or a missing description leaves nothing to build, so the result is empty.
    if (error.code != heif_error_Ok || !nclx) return {};
    const std::optional<TTransferCurve> curve = CurveOf(nclx->transfer_characteristics);
    if (!curve) return {};
    // Unspecified primaries count as BT.709. So a picture whose curve falls in the sRGB group and
    // that names no other primaries gets no profile. BT.2020 primaries with the BT.709 curve still
    // get one.
    const bool srgbPrimaries = nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               nclx->color_primaries == heif_color_primaries_unspecified;
    if (srgbPrimaries && *curve == TTransferCurve::Srgb) return {};
    // The x and y values the description carries for red, green, blue and white go into the
    // profile, not the primaries code.
    const TRgbPrimaries primaries{{nclx->color_primary_red_x, nclx->color_primary_red_y},
                                  {nclx->color_primary_green_x, nclx->color_primary_green_y},
                                  {nclx->color_primary_blue_x, nclx->color_primary_blue_y},
                                  {nclx->color_primary_white_x, nclx->color_primary_white_y}};
    return RgbProfile(primaries, *curve, NameOf(nclx->color_primaries, *curve));
}

}  // namespace velkaro
