// libFuzzer entry for the HEIF and AVIF reader: any input ends with a picture or with Aborting set,
// never with a crash, a hang or a stray memory access of ours.
#include <cstddef>
#include <cstdint>

#include "formats/heif/heif.h"
#include "fuzz/library_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkaro::FuzzLibraryReader(velkaro::ReadHeif, data, size);
    return 0;
}
