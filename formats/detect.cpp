/*
 * Trusts the extension's built-in readable format when its probe accepts the file; otherwise the
 * file's content names the format.
 */
#include "formats/detect.h"

#include <optional>

#include "formats/filetypes.h"
#include "formats/formattable.h"
#include "formats/registry.h"
#include "formats/streams.h"

namespace velkaro {

int32_t FormatFoundInContent(const std::string& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    const std::optional<TIEFileFormatInfo> named = FindFormatByExtension(FileExtensionOf(fileName));
    const TFormatRow* row = named && named->BuiltIn ? FindFormatRow(named->FileType) : nullptr;
    // A row without a probe has no signature to check, so its extension is taken as right.
    if (row && row->read && (!row->probe || row->probe(file))) return ioNone;
    return FindFormatByContent(file);
}

}  // namespace velkaro
