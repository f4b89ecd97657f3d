/*
 * Walks the image resource blocks of the section (signature, number, padded name, data length,
 * data), records each block's number in params.PsdResourceIds in file order and passes its data to
 * UseResource, which copies the few it knows into params or into the returned TPsdResources. The
 * walk stops at a wrong signature, a block header that does not fit, or data that run past the
 * section; the reader is put at the section's end in every case, so the sections after it are
 * still found.
 */
#include "formats/psd/psdresources.h"

#include <algorithm>
#include <array>
#include <span>

#include "formats/ioparams.h"
#include "formats/iptc.h"
#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

// Bytes of resource 1036 before its JPEG data.
constexpr int64_t kThumbnailHeaderSize = 28;

// A 16.16 fixed-point resolution, truncated to whole dots per inch.
int32_t FixedResolution(const uint8_t* p) {
    // 72 dpi is stored as 0x00480000, 4718592, which divided by 65536 gives 72.
    return static_cast<int32_t>(GetBE32(p)) / 65536;
}

void UseResource(uint16_t id, std::span<const uint8_t> data, TIOParamsVals& params,
                 TPsdResources& found) {
    // A later block with the same number replaces the resolution, thumbnail, transparent index or
    // XMP packet of an earlier one.
    switch (id) {
        case 1005:
            if (data.size() >= 12) {
                params.SetDpiX(FixedResolution(&data[0]));
                // The four bytes between the two resolutions are not read.
                params.SetDpiY(FixedResolution(&data[8]));
            }
            break;
        case 1028:
            ParseIptcBlock(params.IptcInfo, data);
            break;
        case 1036:
            // A block of exactly 28 bytes leaves the thumbnail empty.
            if (static_cast<int64_t>(data.size()) > kThumbnailHeaderSize) {
                found.thumbnailJpeg.assign(data.begin() + kThumbnailHeaderSize, data.end());
            }
            break;
        case 1039:
            params.SourceColorProfile().LoadFromBuffer(data);
            break;
        case 1047:
            if (data.size() >= 2) found.transparentIndex = GetBE16(&data[0]);
            break;
        case 1060:
            params.XmpPacket.assign(data.begin(), data.end());
            break;
        default:
            break;
    }
}

}  // namespace

TPsdResources ReadPsdResources(TBoundedReader& reader, int64_t fileStart, TIOParamsVals& params) {
    TPsdResources found;
    const int64_t length = reader.U32BE();
    // Clipped to the reader's end, so a length field beyond the data cannot move the reader past
    // it.
    const int64_t end = std::min(reader.Position() + length, reader.End());
    // Signature, number, the shortest name and the data length.
    constexpr int64_t kBlockHeaderSize = 12;
    while (reader.Position() < end) {
        // Parity is taken from fileStart: data of 5 bytes ending at offset 105 are followed by one
        // pad byte, and the next block starts at 106.
        if ((reader.Position() - fileStart) % 2 != 0) {
            reader.Skip(1);  // the padding after data of odd length
            continue;
        }
        // 4 signature bytes, 2 for the number, 2 for an empty name with its pad, and 4 for the
        // data length.
        if (end - reader.Position() < kBlockHeaderSize) break;
        if (reader.ReadRecord<4>() != std::array<uint8_t, 4>{'8', 'B', 'I', 'M'}) break;
        const uint16_t id = reader.U16BE();
        // The name: a length byte and the characters, padded to an even size.
        const int64_t nameLength = reader.U8();
        // A length of 0 skips one pad byte, so length byte and pad make 2; a length of 3 skips 3,
        // making 4.
        reader.Skip(nameLength + (nameLength + 1) % 2);
        const int64_t dataLength = reader.U32BE();
        // A block that fails here is neither recorded nor used.
        if (dataLength > end - reader.Position()) break;
        const std::vector<uint8_t> data = reader.ReadBytes(dataLength);
        params.PsdResourceIds.push_back(id);
        UseResource(id, data, params, found);
    }
    reader.Seek(end);
    return found;
}

}  // namespace velkaro
