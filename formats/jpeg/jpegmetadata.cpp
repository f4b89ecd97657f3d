#include "formats/jpeg/jpegmetadata.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "formats/exif/exifblock.h"
#include "formats/ioparams.h"
#include "formats/iptc.h"
#include "formats/jpeg/jpeg.h"
#include "formats/markers.h"
#include "formats/toolkit/endian.h"
#include "formats/xmp.h"
#include "image/vazadirer.h"
#include "processing/orientation.h"

namespace velkaro {
namespace {

// The longest data a JPEG segment carries (its length field counts itself).
constexpr size_t kLongestSegmentData = 65533;
// libjpeg's code for "Bogus marker length".
constexpr int kBogusMarkerLength = 11;

bool IsXmpEntry(const TIEMarkerList& markers, int32_t i) {
    return markers.MarkerCode(i) == kMarkerAPP1 && IsXmpBlock(markers.MarkerData(i)).has_value();
}

bool IsExifEntry(const TIEMarkerList& markers, int32_t i) {
    return markers.MarkerCode(i) == kMarkerAPP1 && IsExifBlock(markers.MarkerData(i));
}

template <typename Test>
std::optional<int32_t> FirstEntry(const TIEMarkerList& markers, Test&& test) {
    for (int32_t i = 0; i < markers.Count(); ++i) {
        if (test(markers, i)) return i;
    }
    return std::nullopt;
}

void ReadIptc(TIOParamsVals& params) {
    const TIEMarkerList& markers = params.JpegMarkerList;
    for (int32_t i = 0; i < markers.Count(); ++i) {
        if (markers.MarkerCode(i) == kMarkerAPP13 &&
            ParseIptcBlock(params.IptcInfo, markers.MarkerData(i))) {
            return;
        }
    }
}

void ReadExif(TIEBitmap* picture, TIOParamsVals& params, const TProgressRec* progress) {
    const std::optional<int32_t> entry = FirstEntry(params.JpegMarkerList, IsExifEntry);
    if (!entry) return;
    // A copy: parsing changes the record that owns the list.
    const std::vector<uint8_t> block(params.JpegMarkerList.MarkerData(*entry).begin(),
                                     params.JpegMarkerList.MarkerData(*entry).end());
    const int32_t jfifX = params.DpiX();
    const int32_t jfifY = params.DpiY();
    ParseExifBlock(block, params, progress);
    // The EXIF resolution (per inch) replaces the JFIF density, unless the block has none.
    // Storing it again as whole numbers keeps the EXIF fields equal to what the next write
    // puts in the JFIF segment.
    params.SetDpiX(params.ExifXResolution() > 0 ? params.DpiX() : jfifX);
    params.SetDpiY(params.ExifYResolution() > 0 ? params.DpiY() : jfifY);
    if (!picture || !params.JpegApplyOrientation) return;
    if (UndoExifOrientation(*picture, params.ExifOrientation())) {
        params.Width = picture->Width();
        params.Height = picture->Height();
    }
    params.SetOrientation(1);
}

void ReadXmp(TIOParamsVals& params) {
    if (const std::optional<int32_t> entry = FirstEntry(params.JpegMarkerList, IsXmpEntry)) {
        ParseXmpBlock(params.JpegMarkerList.MarkerData(*entry), params);
    }
}

[[noreturn]] void RefuseBlock(TProgressRec& progress) {
    progress.Fail();
    throw EIEJpegException("Bogus marker length", kBogusMarkerLength);
}

// Replaces the first entry that passes `test` by a new APP1 block appended at the end. When
// a further such entry remains (a file with two EXIF or XMP blocks), the new block goes just
// before it instead, so that it stays the first and the next save replaces it again rather
// than the block the file carried second.
template <typename Test>
void ReplaceApp1(TIEMarkerList& markers, Test&& test, const std::vector<uint8_t>& block) {
    if (const std::optional<int32_t> old = FirstEntry(markers, test)) markers.DeleteMarker(*old);
    if (const std::optional<int32_t> next = FirstEntry(markers, test)) {
        markers.InsertMarker(*next, kMarkerAPP1, block);
    } else {
        markers.AddMarker(kMarkerAPP1, block);
    }
}

void RebuildIptc(TIOParamsVals& params, TProgressRec& progress) {
    TIEMarkerList& markers = params.JpegMarkerList;
    const bool fromOtherFormat = params.IptcInfo.Count() > 0 && markers.Count() == 0;
    if (!params.IptcInfo.Changed() && !fromOtherFormat) return;
    const std::vector<uint8_t> block = BuildIptcBlock(params.IptcInfo, true);
    if (block.size() > kLongestSegmentData) RefuseBlock(progress);
    const int32_t old = markers.IndexOfMarker(kMarkerAPP13);
    if (block.empty()) {
        if (old >= 0) markers.DeleteMarker(old);
    } else if (old >= 0) {
        markers.SetMarker(old, kMarkerAPP13, block);
    } else {
        markers.AddMarker(kMarkerAPP13, block);
    }
}

void RebuildExif(TIOParamsVals& params, TProgressRec& progress) {
    if (!params.HasExif) return;
    std::vector<uint8_t> block = BuildExifBlock(params);
    // A thumbnail that makes the block too long for its segment is left out rather than
    // failing the whole picture.
    if (block.size() > kLongestSegmentData) block = BuildExifBlockWithoutThumbnail(params);
    if (block.size() > kLongestSegmentData) RefuseBlock(progress);
    ReplaceApp1(params.JpegMarkerList, IsExifEntry, block);
}

void RebuildXmp(TIOParamsVals& params, TProgressRec& progress) {
    if (params.XmpPacket.empty()) return;
    const std::vector<uint8_t> block = BuildXmpBlock(params);
    if (block.size() > kLongestSegmentData) RefuseBlock(progress);
    ReplaceApp1(params.JpegMarkerList, IsXmpEntry, block);
}

}  // namespace

void ReadJpegMetadata(TIEBitmap* picture, TIOParamsVals& params, const TProgressRec* progress) {
    ReadIptc(params);
    ReadExif(picture, params, progress);
    ReadXmp(params);
}

void RefreshPhotoshopResolution(TIOParamsVals& params) {
    TIEMarkerList& markers = params.JpegMarkerList;
    const int32_t index = markers.IndexOfMarker(kMarkerAPP13);
    if (index < 0) return;
    std::vector<uint8_t> data(markers.MarkerData(index).begin(), markers.MarkerData(index).end());
    static constexpr uint8_t kResolutionResource[] = {'8', 'B', 'I', 'M', 0x03, 0xED};
    const auto found = std::search(data.begin(), data.end(), std::begin(kResolutionResource),
                                   std::end(kResolutionResource));
    if (found == data.end()) return;
    size_t at = static_cast<size_t>(found - data.begin()) + sizeof kResolutionResource;
    if (at >= data.size()) return;
    const size_t name = 1 + size_t{data[at]};  // length byte and characters, padded to even
    at += name + name % 2;
    if (at + 4 > data.size()) return;
    const uint32_t size = GetBE32(&data[at]);
    at += 4;
    if (size < 16 || at + 16 > data.size()) return;
    const auto put32 = [&](uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            data[at++] = static_cast<uint8_t>(value >> shift);
    };
    const auto put16 = [&](uint16_t value) {
        data[at++] = static_cast<uint8_t>(value >> 8);
        data[at++] = static_cast<uint8_t>(value);
    };
    // 16.16 fixed point per inch, then the display units (1: pixels per inch, inches).
    put32(static_cast<uint32_t>(params.DpiX()) << 16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(params.DpiY()) << 16);
    put16(1);
    put16(1);
    markers.SetMarker(index, kMarkerAPP13, data);
}

void PrepareJpegMetadata(TIOParamsVals& params, TProgressRec& progress) {
    RefreshPhotoshopResolution(params);
    RebuildIptc(params, progress);
    RebuildExif(params, progress);
    RebuildXmp(params, progress);
}

void SaveJpeg(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress) {
    PrepareJpegMetadata(params, progress);
    WriteJpeg(stream, bitmap, params, progress);
}

}  // namespace velkaro
