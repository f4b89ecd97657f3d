/*
 * Keeps JPEG marker segments as an ordered vector of codes and owned data, and checks every
 * indexed access through At, which throws on a bad index. Adding, inserting and replacing refuse
 * blocks over 65535 bytes before changing anything. SortMarkers orders the entries by a computed
 * key, then moves the first EXIF block to the front of the APP1 group.
 */
#include "formats/markers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velkaro {

bool MarkerDataIsText(std::span<const uint8_t> data, const char* text) {
    const size_t length = std::strlen(text);
    if (data.size() < length || std::memcmp(data.data(), text, length) != 0) return false;
    // The signature must end the block or be followed by a zero: "Exif" then 0 matches "Exif",
    // while "Exifx" does not.
    return data.size() == length || data[length] == 0;
}

namespace {

// ICC profile chunks: "ICC_PROFILE", 0, sequence number, chunk count, profile bytes.
constexpr size_t kIccSequenceOffset = 12;

bool IsIccChunk(uint8_t code, std::span<const uint8_t> data) {
    // At least 14 bytes, so the sequence number at offset 12 and the chunk count at offset 13 both
    // exist.
    return code == kMarkerAPP2 && data.size() > kIccSequenceOffset + 1 &&
           MarkerDataIsText(data, "ICC_PROFILE");
}

bool IsExifEntry(uint8_t code, std::span<const uint8_t> data) {
    return code == kMarkerAPP1 && IsExifBlock(data);
}

}  // namespace

const TIEMarkerList::TEntry& TIEMarkerList::At(int32_t index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("marker index out of range");
    return entries_[static_cast<size_t>(index)];
}

int32_t TIEMarkerList::IndexOfMarker(uint8_t code) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [code](const TEntry& entry) { return entry.code == code; });
    return found == entries_.end() ? -1 : static_cast<int32_t>(found - entries_.begin());
}

int32_t TIEMarkerList::AddMarker(uint8_t code, std::span<const uint8_t> data) {
    if (!Fits(data)) return -1;
    entries_.push_back(TEntry{code, {data.begin(), data.end()}});
    return Count() - 1;
}

bool TIEMarkerList::InsertMarker(int32_t index, uint8_t code, std::span<const uint8_t> data) {
    if (index < 0 || index > Count()) throw std::out_of_range("marker index out of range");
    if (!Fits(data)) return false;
    entries_.insert(entries_.begin() + index, TEntry{code, {data.begin(), data.end()}});
    return true;
}

bool TIEMarkerList::SetMarker(int32_t index, uint8_t code, std::span<const uint8_t> data) {
    // Called only for its range check, which throws before anything changes.
    At(index);
    if (!Fits(data)) return false;
    // Copy first: `data` may point into the entry being replaced.
    TEntry replacement{code, {data.begin(), data.end()}};
    entries_[static_cast<size_t>(index)] = std::move(replacement);
    return true;
}

void TIEMarkerList::DeleteMarker(int32_t index) {
    At(index);
    entries_.erase(entries_.begin() + index);
}

bool TIEMarkerList::DeleteExifMarker() {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [](const TEntry& entry) {
        return IsExifEntry(entry.code, entry.data);
    });
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

void TIEMarkerList::SortMarkers() {
    // Within APP2, ICC chunks go by sequence number and other APP2 blocks follow them. A
    // stable sort keeps equal entries (several comments, XMP extensions) in their order.
    const auto key = [](const TEntry& entry) {
        const int rank = IsIccChunk(entry.code, entry.data) ? entry.data[kIccSequenceOffset] : 256;
        // Codes go in steps of 512 and ranks are at most 256, so the code decides first: an APP2
        // ICC chunk with sequence 3 keys to 226*512+3, and any other APP2 block to 226*512+256.
        return entry.code * 512 + rank;
    };
    std::stable_sort(entries_.begin(), entries_.end(),
                     [&key](const TEntry& a, const TEntry& b) { return key(a) < key(b); });

    // The EXIF block leads the APP1 group.
    const auto firstApp1 = std::find_if(entries_.begin(), entries_.end(), [](const TEntry& entry) {
        return entry.code == kMarkerAPP1;
    });
    const auto firstExif = std::find_if(firstApp1, entries_.end(), [](const TEntry& entry) {
        return IsExifEntry(entry.code, entry.data);
    });
    // Rotating the range from the first APP1 entry to the EXIF entry moves that entry ahead, while
    // the APP1 entries it passes keep their order; with no APP1 entry, both searches end at the
    // list's end and nothing moves.
    if (firstExif != entries_.end()) std::rotate(firstApp1, firstExif, firstExif + 1);
}

}  // namespace velkaro
