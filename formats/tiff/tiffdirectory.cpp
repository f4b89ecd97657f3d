/*
 * Reads one TIFF directory. Load copies its 12-byte entries (tag, type, count and four
 * value-or-offset bytes) from base + offset. The value readers then look an entry up by tag and
 * take its data either from those four bytes or from the stream at base plus the offset they hold.
 * Every stream access goes through a fresh TBoundedReader, and a short stream gives fewer bytes,
 * an empty result or 0. Load must run before any lookup, and each Load replaces the entries of the
 * one before.
 */
#include "formats/tiff/tiffdirectory.h"

#include <algorithm>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {
namespace {

// Caps the count of a text entry for Text and WideText; WideText also reads at most twice this
// many bytes.
constexpr uint32_t kLongestText = 0xFFFFF;

}  // namespace

// Unknown types get 0, which makes ValueBytes return nothing for their entries.
int TiffTypeSize(uint16_t type) {
    switch (type) {
        case ttByte:
        case ttAscii:
        case ttSByte:
        case ttUndefined:
            return 1;
        case ttShort:
        case ttSShort:
            return 2;
        case ttLong:
        case ttSLong:
        case ttFloat:
        case ttIfd:
            return 4;
        case ttRational:
        case ttSRational:
        case ttDouble:
            return 8;
        default:
            return 0;
    }
}

// Entries are cleared first, so a failed load leaves the directory empty. A seek that does not
// land exactly on base + offset fails the load.
bool TTiffDirectory::Load(int64_t offset) {
    entries_.clear();
    cut_ = false;
    if (offset < 0) return false;
    TBoundedReader reader(stream_);
    reader.Seek(base_ + offset);
    if (reader.Position() != base_ + offset || reader.Remaining() < 2) return false;
    const uint16_t count = reader.U16(order_);
    // Only entries the stream holds whole are taken.
    const int64_t whole = std::min<int64_t>(count, reader.Remaining() / 12);
    cut_ = whole < count;
    const std::vector<uint8_t> bytes = reader.ReadBytes(whole * 12);
    entries_.reserve(bytes.size() / 12);
    // The first three fields are decoded in the file's byte order. The four value bytes are kept
    // raw because their meaning depends on type and count.
    for (size_t at = 0; at + 12 <= bytes.size(); at += 12) {
        TTiffEntry entry;
        entry.tag = Get16(&bytes[at], order_);
        entry.type = Get16(&bytes[at + 2], order_);
        entry.count = Get32(&bytes[at + 4], order_);
        std::copy_n(&bytes[at + 8], 4, entry.field.begin());
        entries_.push_back(entry);
    }
    return true;
}

// Linear search; when a tag is repeated, the first entry wins.
const TTiffEntry* TTiffDirectory::Find(uint16_t tag) const {
    for (const TTiffEntry& entry : entries_) {
        if (entry.tag == tag) return &entry;
    }
    return nullptr;
}

// A negative offset or a count of zero or less gives nothing, as does a seek that lands anywhere
// other than base + offset.
std::vector<uint8_t> TTiffDirectory::ReadAt(int64_t offset, int64_t count) const {
    TBoundedReader reader(stream_);
    const int64_t position = base_ + offset;
    if (offset < 0 || count <= 0) return {};
    reader.Seek(position);
    if (reader.Position() != position) return {};
    return reader.ReadBytes(count);
}

// The inline test uses the full count × type size, not the capped total. A SHORT with count 2 (4
// bytes) lives in the field; with count 3 (6 bytes) it lives at the offset the field holds, even
// when maxBytes asks for only 2 of them. The product is taken in 64 bits, so a count near 2^32
// cannot overflow.
std::vector<uint8_t> TTiffDirectory::ValueBytes(const TTiffEntry& entry, int64_t maxBytes) const {
    const int64_t total =
        std::min<int64_t>(int64_t{entry.count} * TiffTypeSize(entry.type), maxBytes);
    if (total <= 0) return {};
    if (int64_t{entry.count} * TiffTypeSize(entry.type) <= 4) {
        return std::vector<uint8_t>(entry.field.begin(), entry.field.begin() + total);
    }
    return ReadAt(Get32(entry.field.data(), order_), total);
}

// The count is not checked: an entry with count 0 still yields its field bytes.
int64_t TTiffDirectory::Integer(uint16_t tag, int64_t absent) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry) return absent;
    switch (entry->type) {
        case ttShort:
            return Get16(entry->field.data(), order_);
        case ttByte:
            return entry->field[0];
        default:
            return Get32(entry->field.data(), order_);
    }
}

// Types other than BYTE, SHORT, LONG and IFD give an empty list. Example: a SHORT array of 5 with
// limit 3 reads 6 bytes and returns 3 values.
std::vector<int64_t> TTiffDirectory::Integers(uint16_t tag, uint32_t limit) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry) return {};
    const int size = TiffTypeSize(entry->type);
    if (entry->type != ttByte && entry->type != ttShort && entry->type != ttLong &&
        entry->type != ttIfd) {
        return {};
    }
    const uint32_t count = std::min(entry->count, limit);
    const std::vector<uint8_t> bytes = ValueBytes(*entry, int64_t{count} * size);
    std::vector<int64_t> values;
    values.reserve(bytes.size() / static_cast<size_t>(size));
    for (size_t at = 0; at + static_cast<size_t>(size) <= bytes.size();
         at += static_cast<size_t>(size)) {
        const uint8_t* p = &bytes[at];
        values.push_back(size == 1 ? p[0] : size == 2 ? Get16(p, order_) : Get32(p, order_));
    }
    return values;
}

int64_t TTiffDirectory::IntegerAt(uint16_t tag, uint32_t index) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry || index >= entry->count || index == UINT32_MAX) return 0;
    const int size = TiffTypeSize(entry->type);
    if (entry->type != ttByte && entry->type != ttShort && entry->type != ttLong &&
        entry->type != ttIfd) {
        return 0;
    }
    std::vector<uint8_t> bytes;
    // Arrays of 4 bytes or fewer are sliced from the field at index × size (SHORT count 2, index
    // 1: field bytes 2 and 3). Larger arrays are read at offset + index × size, and a short read
    // gives 0.
    if (int64_t{entry->count} * size <= 4) {
        bytes.assign(entry->field.begin() + index * size,
                     entry->field.begin() + (index + 1) * size);
    } else {
        bytes = ReadAt(int64_t{Get32(entry->field.data(), order_)} + int64_t{index} * size, size);
    }
    if (bytes.size() != static_cast<size_t>(size)) return 0;
    return size == 1   ? bytes[0]
           : size == 2 ? Get16(bytes.data(), order_)
                       : Get32(bytes.data(), order_);
}

double TTiffDirectory::RationalAt(uint16_t tag, uint32_t index) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry || index >= entry->count) return 0;
    // 8-byte values never fit the field, so the field is always taken as the offset, and element i
    // starts 8 × i bytes further on.
    const std::vector<uint8_t> bytes =
        ReadAt(int64_t{Get32(entry->field.data(), order_)} + int64_t{index} * 8, 8);
    if (bytes.size() != 8) return 0;
    const auto numerator = static_cast<int32_t>(Get32(bytes.data(), order_));
    auto denominator = static_cast<int32_t>(Get32(bytes.data() + 4, order_));
    if (denominator == 0) denominator = 1;
    return static_cast<double>(numerator) / denominator;
}

// Reads count bytes and stops at the first zero; text without a zero is taken whole.
std::string TTiffDirectory::Text(uint16_t tag) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry || entry->count > kLongestText) return {};
    const std::vector<uint8_t> bytes = ValueBytes(*entry, entry->count);
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    return std::string(bytes.begin(), end);
}

// Byte pairs are read in the directory's byte order, and an odd trailing byte is dropped. The read
// is capped at 2 × 0xFFFFF bytes whatever the entry's type.
std::u16string TTiffDirectory::WideText(uint16_t tag) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry || entry->count > kLongestText) return {};
    const std::vector<uint8_t> bytes = ValueBytes(*entry, int64_t{kLongestText} * 2);
    std::u16string text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t c = Get16(&bytes[at], order_);
        if (c == 0) break;
        text.push_back(c);
    }
    return text;
}

// Nothing limits the result except the count and the stream.
std::vector<uint8_t> TTiffDirectory::Block(uint16_t tag) const {
    const TTiffEntry* entry = Find(tag);
    if (!entry) return {};
    return ValueBytes(*entry, INT64_MAX);
}

}  // namespace velkaro
