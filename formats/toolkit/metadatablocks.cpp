/*
 * Hands EXIF, XMP and ICC data from containers to the load parameters. Both EXIF paths end in
 * TakeExifTiff, which drops an optional signature, checks for a TIFF header and puts the signature
 * back, so ParseExifBlock always sees the same layout. An ICC profile becomes the source colour
 * profile and is also cut into numbered APP2 chunks in the JPEG marker list.
 */
#include "formats/toolkit/metadatablocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "formats/markers.h"
#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

constexpr uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr char kIccSignature[] = "ICC_PROFILE";  // with its zero byte: 12 bytes
// A chunk's data after the signature, its sequence number and the chunk count.
constexpr size_t kIccChunkHeader = sizeof kIccSignature + 2;
// What a marker holds after its two length bytes and the chunk header.
constexpr size_t kIccChunkData = kMaxMarkerDataLength - 2 - kIccChunkHeader;

bool StartsWith(std::span<const uint8_t> data, std::span<const uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool IsTiffHeader(std::span<const uint8_t> data) {
    static constexpr uint8_t kIntel[] = {'I', 'I', 42, 0};
    static constexpr uint8_t kMotorola[] = {'M', 'M', 0, 42};
    return StartsWith(data, kIntel) || StartsWith(data, kMotorola);
}

}  // namespace

bool TakeExifTiff(std::span<const uint8_t> data, TIOParamsVals& params,
                  const TProgressRec& progress) {
    // Without this, data that already carries the signature would fail the TIFF header check.
    if (StartsWith(data, kExifSignature)) data = data.subspan(sizeof kExifSignature);
    if (!IsTiffHeader(data)) return false;
    std::vector<uint8_t> block(std::begin(kExifSignature), std::end(kExifSignature));
    block.insert(block.end(), data.begin(), data.end());
    return ParseExifBlock(block, params, &progress);
}

bool TakeOffsetExif(std::span<const uint8_t> data, TIOParamsVals& params,
                    const TProgressRec& progress) {
    if (data.size() < 4) return false;
    const uint32_t offset = GetBE32(data.data());
    // The size is checked to be at least 4 first, so this cannot wrap; with 10 bytes, offset 6
    // leaves an empty span and offset 7 is refused.
    if (offset > data.size() - 4) return false;
    return TakeExifTiff(data.subspan(4 + offset), params, progress);
}

void TakeXmpPacket(std::span<const uint8_t> data, TIOParamsVals& params) {
    params.XmpPacket.assign(data.begin(), data.end());
}

void TakeIccProfile(std::span<const uint8_t> profile, TIOParamsVals& params) {
    if (profile.empty()) return;
    params.SourceColorProfile().LoadFromBuffer(profile);
    // Rounds up: a profile one byte longer than a chunk's data takes two chunks.
    const size_t chunks = (profile.size() + kIccChunkData - 1) / kIccChunkData;
    // The sequence number and count are single bytes, so a longer profile stays only in
    // SourceColorProfile.
    if (chunks > 255) return;
    for (size_t i = 0; i < chunks; ++i) {
        const std::span<const uint8_t> part = profile.subspan(
            i * kIccChunkData, std::min(kIccChunkData, profile.size() - i * kIccChunkData));
        std::vector<uint8_t> chunk(kIccChunkHeader + part.size());
        std::memcpy(chunk.data(), kIccSignature, sizeof kIccSignature);
        chunk[sizeof kIccSignature] = static_cast<uint8_t>(i + 1);
        chunk[sizeof kIccSignature + 1] = static_cast<uint8_t>(chunks);
        std::copy(part.begin(), part.end(), chunk.begin() + kIccChunkHeader);
        params.JpegMarkerList.AddMarker(kMarkerAPP2, chunk);
    }
}

}  // namespace velkaro
