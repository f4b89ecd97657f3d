/*
 * Keeps IPTC datasets as an ordered list of record, dataset and byte triples, and converts between
 * that list and the stored block forms. ParseIptcBlock clears the list, skips past a Photoshop
 * resource header when the data starts with one, then reads tagged datasets until the bytes stop
 * matching. BuildIptcBlock writes the list back either wrapped in one Photoshop IPTC resource
 * whose size is patched in afterwards, or as bare datasets led by a record version dataset. Each
 * editing method sets the changed flag, and the parser clears it at the end so a freshly read list
 * counts as unchanged.
 */
#include "formats/iptc.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "formats/toolkit/bytewriter.h"
#include "formats/toolkit/endian.h"

namespace velkaro {
namespace {

constexpr uint8_t kDatasetTag = 0x1C;
// Datasets of this size or more carry their length in the extended form.
constexpr size_t kExtendedLength = 0x8000;

}  // namespace

const TIEIPTCInfoList::TItem& TIEIPTCInfoList::At(int32_t index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("IPTC index out of range");
    return items_[static_cast<size_t>(index)];
}

// allowEnd admits Count() as a position for insertion; replace and delete pass false so the end
// iterator is never written through or erased.
std::vector<TIEIPTCInfoList::TItem>::iterator TIEIPTCInfoList::Position(int32_t index,
                                                                        bool allowEnd) {
    if (index < 0 || index > Count() || (!allowEnd && index == Count())) {
        throw std::out_of_range("IPTC index out of range");
    }
    return items_.begin() + index;
}

std::string TIEIPTCInfoList::StringItem(int32_t index) const {
    const TItem& item = At(index);
    return std::string(item.data.begin(), item.data.end());
}

int32_t TIEIPTCInfoList::IndexOf(uint8_t record, uint8_t dataset) const {
    for (int32_t i = 0; i < Count(); ++i) {
        if (items_[static_cast<size_t>(i)].record == record &&
            items_[static_cast<size_t>(i)].dataset == dataset) {
            return i;
        }
    }
    return -1;
}

// The bytes are copied into the item; the caller's span is not kept.
int32_t TIEIPTCInfoList::AddData(uint8_t record, uint8_t dataset, std::span<const uint8_t> data) {
    items_.push_back(TItem{record, dataset, {data.begin(), data.end()}});
    changed_ = true;
    return Count() - 1;
}

// The text's bytes are stored as they are, with no terminator added.
int32_t TIEIPTCInfoList::AddStringItem(uint8_t record, uint8_t dataset, std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    return AddData(record, dataset, {bytes, text.size()});
}

void TIEIPTCInfoList::InsertData(int32_t index, uint8_t record, uint8_t dataset,
                                 std::span<const uint8_t> data) {
    const auto position = Position(index, true);
    items_.insert(position, TItem{record, dataset, {data.begin(), data.end()}});
    changed_ = true;
}

void TIEIPTCInfoList::SetData(int32_t index, std::span<const uint8_t> data) {
    // Copy first: `data` may point into the item being replaced.
    std::vector<uint8_t> copy(data.begin(), data.end());
    Position(index, false)->data = std::move(copy);
    changed_ = true;
}

void TIEIPTCInfoList::DeleteItem(int32_t index) {
    items_.erase(Position(index, false));
    changed_ = true;
}

void TIEIPTCInfoList::Clear() {
    items_.clear();
    changed_ = true;
}

bool ParseIptcBlock(TIEIPTCInfoList& list, std::span<const uint8_t> data) {
    list.Clear();
    const size_t size = data.size();
    if (size == 0) return false;
    static constexpr uint8_t kPhotoshop[] = {'P', 'h', 'o', 't', 'o', 's', 'h',
                                             'o', 'p', ' ', '3', '.', '0'};
    static constexpr uint8_t kIptcResource[] = {'8', 'B', 'I', 'M', 0x04, 0x04};
    size_t b = 0;
    // With the Photoshop signature, the scan looks byte by byte for the IPTC resource's type and
    // id; when they are absent, b ends at size and no dataset is read.
    if (size >= sizeof kPhotoshop &&
        std::equal(std::begin(kPhotoshop), std::end(kPhotoshop), data.begin())) {
        while (b + sizeof kIptcResource <= size &&
               !std::equal(std::begin(kIptcResource), std::end(kIptcResource),
                           data.begin() + static_cast<std::ptrdiff_t>(b))) {
            ++b;
        }
        b = b + sizeof kIptcResource <= size ? b + sizeof kIptcResource : size;
        // Past the resource's name (a counted text padded to an even length) and its size:
        // either may hold a byte that looks like a dataset's start.
        if (b < size) {
            // Example: the empty name written by BuildIptcBlock has count byte 0, so name is 1,
            // padded to 2, and with the four size bytes b moves 6 past the resource id.
            const size_t name = 1 + size_t{data[b]};
            if (b + name + name % 2 + 4 <= size) b += name + name % 2 + 4;
        }
    }
    while (b < size && data[b] != kDatasetTag) ++b;
    while (b + 1 < size && data[b + 1] == kDatasetTag) ++b;
    bool found = false;
    // Datasets are read while each starts with the tag byte; the first other byte ends the block.
    while (b < size && data[b] == kDatasetTag) {
        ++b;
        // Stops unless more than four bytes follow the tag, room for the record, the dataset and
        // the two-byte length field.
        if (b + 4 >= size) break;
        const uint8_t record = data[b];
        const uint8_t dataset = data[b + 1];
        size_t at = b + 2;
        int64_t length = 0;
        // A set high bit marks the extended form, whose length is the four bytes after the
        // two-byte field, so six bytes must fit.
        if (data[at] & 0x80) {
            if (at + 6 > size) break;
            length = static_cast<int32_t>(GetBE32(&data[at + 2]));
            at += 6;
        } else {
            length = GetBE16(&data[at]);
            at += 2;
        }
        length = length < 0 ? -length : length;
        // A dataset that runs past the data ends parsing; the datasets before it stay in the list.
        if (static_cast<int64_t>(at) + length > static_cast<int64_t>(size)) break;
        list.AddData(record, dataset, data.subspan(at, static_cast<size_t>(length)));
        found = true;
        b = at + static_cast<size_t>(length);
    }
    // AddData set the flag on every dataset; clearing it here makes a freshly read list count as
    // unchanged.
    list.SetChanged(false);
    return found;
}

std::vector<uint8_t> BuildIptcBlock(const TIEIPTCInfoList& list, bool forJpeg) {
    if (list.Count() == 0) return {};
    TByteWriter block;
    size_t resourceSizeAt = 0;
    if (forJpeg) {
        // The signature with its terminator, the resource type and id, and an empty name padded to
        // two bytes: 14 + 6 + 2 = 22 bytes, followed by a four-byte size placeholder patched at
        // the end.
        block.Append(
            std::string_view("Photoshop 3.0\0"
                             "8BIM\x04\x04\0\0",
                             22));
        resourceSizeAt = block.Size();
        block.BE32(0);
    } else {
        // A record 2, dataset 0 item with a two-byte length and two data bytes.
        static constexpr uint8_t kRecordVersion[] = {kDatasetTag, 2, 0, 0, 2, 0, 2};
        block.Append(kRecordVersion);
    }
    uint32_t resourceSize = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const std::span<const uint8_t> data = list.Data(i);
        // A list read from a TIFF block holds 2:00 already, so skipping it keeps a rebuild from
        // writing it twice.
        if ((list.RecordNumber(i) == 2 && list.DataSet(i) == 0) || data.empty()) continue;
        block.U8(kDatasetTag);
        block.U8(list.RecordNumber(i));
        block.U8(list.DataSet(i));
        if (data.size() < kExtendedLength) {
            block.BE16(static_cast<uint16_t>(data.size()));
            // resourceSize counts the tag, both numbers and the length field (5 bytes, or 9 in the
            // extended form) plus the data: a 10-byte caption adds 15.
            resourceSize += 5;
        } else {
            block.BE16(0x8004);
            block.BE32(static_cast<uint32_t>(data.size()));
            resourceSize += 9;
        }
        block.Append(data);
        resourceSize += static_cast<uint32_t>(data.size());
    }
    // The pad byte is added after counting, so the patched size covers only the datasets.
    block.PadToEven();
    if (forJpeg) block.PatchBE32(resourceSizeAt, resourceSize);
    return block.Take();
}

}  // namespace velkaro
