// Photoshop files written byte by byte for the reader tests: header, the three sections and
// the merged picture's channels, raw or run-length.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velkaro::testing {

inline void PutBE16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

inline void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
    PutBE16(out, value >> 16);
    PutBE16(out, value & 0xFFFF);
}

inline void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

struct TPsdSpec {
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t width = 2;
    uint32_t height = 1;
    uint16_t depth = 8;
    uint16_t mode = 3;  // RGB
    std::vector<uint8_t> colourData = {};
    std::vector<uint8_t> resources = {};  // resource blocks (ResourceBlock)
    std::vector<uint8_t> layers = {};  // the layer and mask section's content, without its length
};

// The file up to the merged picture; `imageData` (compression value and rows) follows.
inline std::vector<uint8_t> PsdBytes(const TPsdSpec& spec, const std::vector<uint8_t>& imageData) {
    std::vector<uint8_t> file = {'8', 'B', 'P', 'S'};
    PutBE16(file, spec.version);
    Append(file, {0, 0, 0, 0, 0, 0});  // reserved
    PutBE16(file, spec.channels);
    PutBE32(file, spec.height);
    PutBE32(file, spec.width);
    PutBE16(file, spec.depth);
    PutBE16(file, spec.mode);
    for (const std::vector<uint8_t>* section : {&spec.colourData, &spec.resources, &spec.layers}) {
        PutBE32(file, static_cast<uint32_t>(section->size()));
        Append(file, *section);
    }
    Append(file, imageData);
    return file;
}

// One image resource: the name as a length byte and characters padded to an even size, the
// data padded likewise.
inline std::vector<uint8_t> ResourceBlock(uint16_t id, const std::vector<uint8_t>& data,
                                          const std::string& name = {}) {
    std::vector<uint8_t> block = {'8', 'B', 'I', 'M'};
    PutBE16(block, id);
    block.push_back(static_cast<uint8_t>(name.size()));
    block.insert(block.end(), name.begin(), name.end());
    if (name.size() % 2 == 0) block.push_back(0);
    PutBE32(block, static_cast<uint32_t>(data.size()));
    Append(block, data);
    if (data.size() % 2 != 0) block.push_back(0);
    return block;
}

// Raw channel data: compression 0, then the planes one after the other.
inline std::vector<uint8_t> RawImage(const std::vector<std::vector<uint8_t>>& planes) {
    std::vector<uint8_t> data;
    PutBE16(data, 0);
    for (const std::vector<uint8_t>& plane : planes) Append(data, plane);
    return data;
}

// Run-length channel data: compression 1, the byte count of every row, then the rows.
inline std::vector<uint8_t> RunLengthImage(const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> data;
    PutBE16(data, 1);
    for (const std::vector<uint8_t>& row : rows) PutBE16(data, static_cast<uint32_t>(row.size()));
    for (const std::vector<uint8_t>& row : rows) Append(data, row);
    return data;
}

// A PackBits row of literal groups only.
inline std::vector<uint8_t> LiteralRow(const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> row;
    for (size_t at = 0; at < samples.size(); at += 128) {
        const size_t count = std::min<size_t>(128, samples.size() - at);
        row.push_back(static_cast<uint8_t>(count - 1));
        row.insert(row.end(), samples.begin() + at, samples.begin() + at + count);
    }
    return row;
}

}  // namespace velkaro::testing
