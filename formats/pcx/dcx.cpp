// DCX: a page list in front of PCX pages; one page is read with the PCX reader.
#include <algorithm>
#include <vector>

#include "formats/ioparams.h"
#include "formats/pcx/pcx.h"
#include "formats/toolkit/boundedreader.h"

namespace velkaro {
namespace {

constexpr uint32_t kDcxIdentifier = 987654321;
constexpr int kDcxMaxPages = 1024;

// The page offsets (from the list's start) up to the first 0, at most 1024 of them; empty
// when the stream is no DCX: another identifier, or an offset at or past the stream's end.
std::vector<int64_t> ReadPageList(TBoundedReader& reader, int64_t start) {
    if (reader.U32LE() != kDcxIdentifier) return {};
    std::vector<int64_t> offsets;
    while (static_cast<int>(offsets.size()) < kDcxMaxPages) {
        const uint32_t offset = reader.U32LE();  // a list cut short reads as its end
        if (offset == 0) break;
        if (start + offset >= reader.End()) return {};
        offsets.push_back(offset);
    }
    return offsets;
}

// Up to the nearest page behind this one, else to the stream's end.
int64_t PageLength(const std::vector<int64_t>& offsets, int64_t page, int64_t streamLength) {
    int64_t next = streamLength;
    for (const int64_t offset : offsets) {
        if (offset > offsets[page]) next = std::min(next, offset);
    }
    return next - offsets[page];
}

}  // namespace

void ReadDcx(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TProgressRec& progress,
             TIEReadOptions& options) {
    const int64_t start = stream.Position();
    TBoundedReader reader(stream);
    const std::vector<int64_t> offsets = ReadPageList(reader, start);
    // A list without pages has nothing to show.
    if (offsets.empty()) {
        progress.Fail(TLoadFailureKind::DamagedData, "the page list is empty");
        return;
    }
    const int64_t last = static_cast<int64_t>(offsets.size()) - 1;
    const int64_t page = std::clamp<int64_t>(params.DcxImageIndex, 0, last);
    params.SetImageIndex(static_cast<int32_t>(page));
    reader.Seek(start + offsets[page]);
    TPcxReadOptions pcx;
    pcx.headerOnly = options.headerOnly;
    pcx.dataLength = PageLength(offsets, page, reader.End() - start);
    ReadPcx(stream, bitmap, params, progress, pcx);
}

}  // namespace velkaro
