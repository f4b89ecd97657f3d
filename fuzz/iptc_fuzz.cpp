// libFuzzer entry for IPTC blocks: any input parses without a crash, and building a block
// from the datasets found and parsing it again gives the same datasets (less the record
// version and the empty ones, which a built block leaves out), in both block forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/iptc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkaro;
    TIEIPTCInfoList parsed;
    ParseIptcBlock(parsed, std::span<const uint8_t>(data, size));
    TIEIPTCInfoList expected;
    for (int32_t i = 0; i < parsed.Count(); ++i) {
        const bool recordVersion = parsed.RecordNumber(i) == 2 && parsed.DataSet(i) == 0;
        if (!recordVersion && !parsed.Data(i).empty()) {
            expected.AddData(parsed.RecordNumber(i), parsed.DataSet(i), parsed.Data(i));
        }
    }
    expected.SetChanged(false);
    // A first dataset whose record number is the tag byte reads as a repeated tag byte, the
    // lead-in that the parser steps over: no block can carry it first.
    if (expected.Count() > 0 && expected.RecordNumber(0) == 0x1C) return 0;
    for (const bool forJpeg : {true, false}) {
        TIEIPTCInfoList again;
        ParseIptcBlock(again, BuildIptcBlock(parsed, forJpeg));
        if (!forJpeg && again.Count() > 0) again.DeleteItem(0);  // the record version
        again.SetChanged(false);
        if (!(again == expected)) std::abort();
    }
    return 0;
}
