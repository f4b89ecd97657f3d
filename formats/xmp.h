// The XMP packet of a JPEG: an APP1 segment led by the XMP namespace signature.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velkaro {

class TIOParamsVals;

// Where the packet starts inside APP1 data (after the signature and its zero byte), or
// nothing when the data are not an XMP segment.
std::optional<size_t> IsXmpBlock(std::span<const uint8_t> data);

// XmpPacket := the packet of an XMP segment (the data must be one: see IsXmpBlock).
void ParseXmpBlock(std::span<const uint8_t> data, TIOParamsVals& params);

// The APP1 data carrying XmpPacket: the signature, a zero byte, the packet.
std::vector<uint8_t> BuildXmpBlock(const TIOParamsVals& params);

}  // namespace velkaro
