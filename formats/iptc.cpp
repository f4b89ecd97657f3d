#include "formats/iptc.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "formats/toolkit/endian.h"

namespace velkaro {

const TIEIPTCInfoList::TItem& TIEIPTCInfoList::At(int32_t index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("IPTC index out of range");
    return items_[static_cast<size_t>(index)];
}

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

int32_t TIEIPTCInfoList::AddData(uint8_t record, uint8_t dataset, std::span<const uint8_t> data) {
    items_.push_back(TItem{record, dataset, {data.begin(), data.end()}});
    changed_ = true;
    return Count() - 1;
}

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
    if (size >= sizeof kPhotoshop &&
        std::equal(std::begin(kPhotoshop), std::end(kPhotoshop), data.begin())) {
        while (b + sizeof kIptcResource <= size &&
               !std::equal(std::begin(kIptcResource), std::end(kIptcResource),
                           data.begin() + static_cast<std::ptrdiff_t>(b))) {
            ++b;
        }
        b = b + sizeof kIptcResource <= size ? b + sizeof kIptcResource : size;
    }
    while (b < size && data[b] != 0x1C) ++b;
    while (b + 1 < size && data[b + 1] == 0x1C) ++b;
    bool found = false;
    while (b < size && data[b] == 0x1C) {
        ++b;
        if (b + 4 >= size) break;
        const uint8_t record = data[b];
        const uint8_t dataset = data[b + 1];
        size_t at = b + 2;
        int64_t length = 0;
        if (data[at] & 0x80) {
            if (at + 6 > size) break;
            length = static_cast<int32_t>(GetBE32(&data[at + 2]));
            at += 6;
        } else {
            length = GetBE16(&data[at]);
            at += 2;
        }
        length = length < 0 ? -length : length;
        if (static_cast<int64_t>(at) + length > static_cast<int64_t>(size)) break;
        list.AddData(record, dataset, data.subspan(at, static_cast<size_t>(length)));
        found = true;
        b = at + static_cast<size_t>(length);
    }
    list.SetChanged(false);
    return found;
}

}  // namespace velkaro
