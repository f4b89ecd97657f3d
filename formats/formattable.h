// The formats the library knows, one row each: the registry's entries, the readers and writers
// the load and save dispatch runs, the content probes and the fields tools show all come from
// this table. Adding a format is a folder of its own plus one row in formattable.cpp (in
// libraryformatrows.cpp for a format read through a library that not every build links).
#pragma once

#include <cstdint>
#include <span>

#include "base/progress.h"
#include "formats/formatdetails.h"
#include "formats/readoptions.h"
#include "formats/streams.h"

namespace velkaro {

class TIEBitmap;
class TIOParamsVals;

// Reads the picture at the stream's position. A reader raises nothing of its own: a picture it
// cannot load ends with progress.Fail(kind, words); alpha goes out in options.alphaMask; with
// options.headerOnly only the record is filled (the read-parameters-only query).
using TIEReadFunction = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                 TProgressRec& progress, TIEReadOptions& options);
// Encodes a buffer already in ie24RGB or ie1g at the stream's position.
using TIEWriteFunction = void (*)(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params,
                                  TProgressRec& progress);
// Whether the stream, from its position, holds this format; the position is restored.
using TIEProbeFunction = bool (*)(TStream& stream);

struct TFormatRow {
    int32_t fileType = 0;
    const char* description = "";
    const char* extensions = "";  // upper case, without dots, separated by ";"
    uint16_t previewPages = 0;    // pages of a parameters dialog (4 JPEG, 8 TIFF, 16 GIF, ...)
    // Null for a format without a signature (Targa): it is then known by its extension only.
    TIEProbeFunction probe = nullptr;
    TIEReadFunction read = nullptr;    // null: this build cannot read the format
    TIEWriteFunction write = nullptr;  // null: this build cannot write the format
    // Files are read through an 8192-byte read buffer; readers that fetch large blocks
    // themselves go straight to the file.
    bool readBuffer = true;
    // Four letters of the 12-byte header that frames the format in a stream of several
    // pictures (see TRadidArIO::StreamHeaders); null when the format has none.
    const char* streamTag = nullptr;
    TFormatDetailsFunction details = nullptr;  // null: the format has no fields of its own
};

// Every row, in the registry's order.
std::span<const TFormatRow> FormatRows();
// The row of `fileType`, or null.
const TFormatRow* FindFormatRow(int32_t fileType);

// The readable format whose probe accepts the stream, strong signatures first; ioNone (0) when
// none does. The position is restored.
int32_t FindFormatByContent(TStream& stream);

}  // namespace velkaro
