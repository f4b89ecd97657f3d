// Row conversion between the colour layouts the JPEG codec exchanges with the image buffer
// (R,G,B bytes, B,G,R bytes and CMYK bytes), and the process-wide switch that routes CMYK
// conversions through a colour-managed transform.
#pragma once

#include <atomic>
#include <cstdint>

namespace velkaro {

// Row layouts understood by ConvertColorRow.
enum TIEColorRowFormat : int32_t {
    crRGB = 0,   // three bytes per pixel: red, green, blue
    crBGR = 1,   // three bytes per pixel: blue, green, red (the buffer's ie24RGB order)
    crCMYK = 2,  // four bytes per pixel: complements of cyan, magenta, yellow and black
                 // (255 means no ink)
};

// While true (the start value), CMYK <-> RGB conversions go through the colour-managed
// transform between sRGB and the CMYK profile, when that profile and the engine are
// available; otherwise (or when false) the fixed formulas apply.
inline std::atomic<bool> CmykProfileConversion{true};

// Signature of a row converter: converts `count` pixels from `source` (layout
// `sourceFormat`) into `target` (layout `targetFormat`). `context` is whatever the caller
// passes along (a reader passes its parameter record); it may be null, and the built-in
// converter does not use it.
using TIEConvertColorRowProc = void (*)(const uint8_t* source, TIEColorRowFormat sourceFormat,
                                        uint8_t* target, TIEColorRowFormat targetFormat,
                                        int32_t count, void* context);

// Converts one row through the installed converter (DefaultConvertColorRow unless replaced).
void ConvertColorRow(const uint8_t* source, TIEColorRowFormat sourceFormat, uint8_t* target,
                     TIEColorRowFormat targetFormat, int32_t count, void* context = nullptr);

// Installs a process-wide replacement converter; null restores the built-in one.
// Returns the converter installed before.
TIEConvertColorRowProc SetConvertColorRow(TIEConvertColorRowProc proc);

// The built-in converter. Same layout in and out copies the pixels; RGB <-> BGR swaps bytes
// 0 and 2; BGR/RGB -> CMYK and CMYK -> BGR/RGB use the colour-managed transform (see
// CmykProfileConversion; CMYK -> BGR/RGB through a table sampled from it, cmyktable.h) or
// the fallback formulas:
//   to CMYK:   K' = max(R, G, B) (1 when 0); bytes R*255/K', G*255/K', B*255/K', K'
//   from CMYK: R = C'*K'/255, G = M'*K'/255, B = Y'*K'/255   (integer division)
void DefaultConvertColorRow(const uint8_t* source, TIEColorRowFormat sourceFormat, uint8_t* target,
                            TIEColorRowFormat targetFormat, int32_t count, void* context = nullptr);

// True when the CMYK profile and the colour engine could be set up (done once, on the
// first call of this function or of a CMYK conversion with CmykProfileConversion on).
bool CmykProfileAvailable();

}  // namespace velkaro
