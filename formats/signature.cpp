/*
 * Reads the stream's first 16 bytes and seeks back, so format probes leave the position untouched;
 * StartsWith rejects signatures longer than the bytes actually held.
 */
#include "formats/signature.h"

#include <algorithm>

#include "formats/toolkit/boundedreader.h"

namespace velkaro {

bool TStreamHead::StartsWith(std::initializer_list<uint8_t> expected) const {
    return static_cast<int64_t>(expected.size()) <= count &&
           std::equal(expected.begin(), expected.end(), bytes.begin());
}

TStreamHead ReadStreamHead(TStream& stream) {
    const int64_t origin = stream.Position();
    TStreamHead head;
    head.count = TBoundedReader(stream).ReadZeroFilled(head.bytes);
    stream.SetPosition(origin);
    return head;
}

}  // namespace velkaro
