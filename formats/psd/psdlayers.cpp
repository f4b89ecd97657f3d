#include "formats/psd/psdlayers.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/psd/psdchannel.h"
#include "formats/psd/psdrows.h"
#include "formats/toolkit/sizelimit.h"

namespace velkaro {
namespace {

// Best run-length ratio (128 bytes from 2), twice over for data cut short.
constexpr int64_t kLayerPixelsPerByte = 128;

struct TPsdRect {
    int64_t top = 0, left = 0, bottom = 0, right = 0;

    int64_t Width() const { return right - left; }
    int64_t Height() const { return bottom - top; }
    bool Empty() const { return Width() <= 0 || Height() <= 0; }
};

TPsdRect ReadRect(TBoundedReader& reader) {
    TPsdRect rect;
    for (int64_t* side : {&rect.top, &rect.left, &rect.bottom, &rect.right}) {
        *side = static_cast<int32_t>(reader.U32BE());
    }
    return rect;
}

struct TPsdLayerRecord {
    TPsdRect rect;
    std::vector<int32_t> channelIds;
    TPsdRect maskRect;  // the user mask's, empty when there is none

    bool HasChannel(int32_t id) const {
        return std::find(channelIds.begin(), channelIds.end(), id) != channelIds.end();
    }
};

TPsdLayerRecord ReadLayerRecord(TBoundedReader& reader) {
    TPsdLayerRecord record;
    record.rect = ReadRect(reader);
    const uint16_t channelCount = reader.U16BE();
    for (uint16_t i = 0; i < channelCount && !reader.HitEnd(); ++i) {
        record.channelIds.push_back(static_cast<int16_t>(reader.U16BE()));
        // The stored length is not needed: each channel's data are consumed by decoding them.
        reader.Skip(4);
    }
    // Blend-mode signature and key, opacity, clipping, flags and a filler byte: unused while
    // no view keeps layers.
    reader.Skip(12);
    const int64_t extraLength = reader.U32BE();
    const int64_t extraEnd = reader.Position() + extraLength;
    if (reader.U32BE() > 0) record.maskRect = ReadRect(reader);
    // The rest of the mask data, blending ranges, name and additional information.
    reader.Seek(extraEnd);
    return record;
}

// The layer's picture is decoded for its alpha only, straight into `plane` at the layer's
// position; its colour channels are read past. False when a channel is stored in a way this
// reader does not decode.
bool DecodeLayerAlpha(TBoundedReader& reader, const TPsdHeader& header,
                      const TPsdLayerRecord& record, TIEMask& plane, TProgressRec& progress) {
    // No report during the layers; only the merged picture's rows count.
    TProgressRec quiet;
    quiet.Aborting = progress.Aborting;
    TPsdRowProgress counter{quiet};
    const TPsdTarget target{nullptr, &plane, -1, record.rect.left, record.rect.top};
    for (const int32_t id : record.channelIds) {
        const TPsdRect& rect = id == -2 ? record.maskRect : record.rect;
        const int64_t width = std::max<int64_t>(rect.Width(), 0);
        const int64_t height = std::max<int64_t>(rect.Height(), 0);
        const uint16_t compression = reader.U16BE();
        TPsdRowReader rows(reader, compression, header.RowBytes(width), height);
        if (!rows.Readable()) return false;
        if (width == 0 || height == 0) continue;
        if (!DecodePsdChannel(rows, header, id, width, height, target, counter)) break;
    }
    return true;
}

// A picture-sized plane, 255 over the layer (its alpha when it has none) and 0 elsewhere.
std::unique_ptr<TIEMask> LayerPlane(const TPsdRect& rect, const TPsdHeader& header) {
    auto plane = std::make_unique<TIEMask>();
    if (!plane->Allocate(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height)))
        return nullptr;
    plane->Fill(0);
    const int64_t firstX = std::max<int64_t>(rect.left, 0);
    const int64_t lastX = std::min<int64_t>(rect.right, header.width);
    const int64_t firstY = std::max<int64_t>(rect.top, 0);
    const int64_t lastY = std::min<int64_t>(rect.bottom, header.height);
    for (int64_t y = firstY; y < lastY && firstX < lastX; ++y) {
        std::memset(plane->ScanRow(static_cast<int32_t>(y)) + firstX, 255,
                    static_cast<size_t>(lastX - firstX));
    }
    return plane;
}

std::unique_ptr<TIEMask> SingleLayerAlpha(TBoundedReader& reader, const TPsdHeader& header,
                                          TProgressRec& progress) {
    const TPsdLayerRecord record = ReadLayerRecord(reader);
    // An empty layer is dropped, and a user mask counts as a layer of its own: then the
    // document no longer has exactly one layer.
    if (record.rect.Empty() || record.channelIds.empty()) return nullptr;
    if (record.HasChannel(-2) && !record.maskRect.Empty()) return nullptr;
    if (!PlausiblePictureSize(record.rect.Width(), record.rect.Height(), reader.Remaining(),
                              kLayerPixelsPerByte)) {
        return nullptr;
    }
    std::unique_ptr<TIEMask> plane = LayerPlane(record.rect, header);
    if (!plane || !DecodeLayerAlpha(reader, header, record, *plane, progress)) return nullptr;
    plane->RecomputeFull();
    return plane;
}

}  // namespace

TPsdLayerSection ReadPsdLayers(TBoundedReader& reader, const TPsdHeader& header, bool wantAlpha,
                               TProgressRec& progress) {
    TPsdLayerSection section;
    const int64_t length = reader.U32BE();
    const int64_t end = std::min(reader.Position() + length, reader.End());
    const int64_t infoLength = length >= 4 ? reader.U32BE() : 0;
    // A layer count needs its two bytes inside the layer information.
    if (infoLength >= 2) {
        const auto count = static_cast<int16_t>(reader.U16BE());
        section.layerCount = count < 0 ? -count : count;
    }
    if (section.layerCount == 1 && wantAlpha) {
        section.singleLayerAlpha = SingleLayerAlpha(reader, header, progress);
    }
    reader.Seek(end);
    return section;
}

}  // namespace velkaro
