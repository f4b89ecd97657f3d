// The process-wide list of file formats: codes, extensions, whether they can be read and
// written, and the table of the library's own loaders and savers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/progress.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;
class TStream;

// Routines of a format registered from outside.
using TIEReadRoutine = std::function<void(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                          bool preview, TProgressRec& progress)>;
using TIEWriteRoutine = std::function<void(TStream& stream, TIEBitmap& bitmap,
                                           TIOParamsVals& params, TProgressRec& progress)>;
using TIEProbeRoutine = std::function<bool(TStream& stream)>;

// One registry entry. Built-in entries carry their row's routines (formattable.h); an empty
// Reader or Writer means the format cannot be read or written, an empty Probe that it has no
// signature.
struct TIEFileFormatInfo {
    int32_t FileType = 0;
    std::string Description;
    std::string Extensions;  // upper case, without dots, separated by ";"
    bool BuiltIn = false;
    uint16_t PreviewPages = 0;  // pages of a parameters dialog (4 JPEG, 8 TIFF, 16 GIF, ...)
    TIEReadRoutine Reader;      // empty: the format cannot be read
    TIEWriteRoutine Writer;     // empty: the format cannot be written
    TIEProbeRoutine Probe;
};

// Appends an entry; the registry keeps it until it is unregistered.
void RegisterFormat(TIEFileFormatInfo entry);
// Removes the first entry with `fileType`; nothing when there is none.
void UnregisterFormat(int32_t fileType);
// Look-ups return copies, so a caller may keep them while others register formats.
// The first entry with `fileType`, or none.
std::optional<TIEFileFormatInfo> FindFormatByType(int32_t fileType);
// Extension with or without one leading ".", any case; the first matching entry wins.
std::optional<TIEFileFormatInfo> FindFormatByExtension(const std::string& extension);
// The lower-cased extension of a file name with its dot (".jpg"), or empty when the name has
// no "." after its last path separator ("/"; on Windows also "\" and ":").
std::string FileExtensionOf(const std::string& fileName);
// The i-th extension (from 0) of the entry with `fileType`, or empty.
std::string FormatExtension(int32_t fileType, int32_t index);
int32_t FormatExtensionCount(int32_t fileType);
// Number of entries, for listing (RegisteredFormat(i) for i below it).
int32_t RegisteredFormatCount();
TIEFileFormatInfo RegisteredFormat(int32_t index);

}  // namespace velkaro
