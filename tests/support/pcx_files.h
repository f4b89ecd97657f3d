// PCX files written byte by byte for the reader tests, and one ReadPcx or ReadDcx run over
// bytes in memory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ioparams.h"
#include "formats/pcx/pcx.h"
#include "image/vazadirer.h"
#include "support/byte_stream.h"

namespace velkaro::testing {

struct TPcxSpec {
    uint16_t width = 1;
    uint16_t height = 1;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint8_t bits = 8;
    uint8_t planes = 1;
    uint16_t dpiX = 72;
    uint16_t dpiY = 72;
    uint16_t bytesPerLine = 1;
    std::array<TRGB, 16> headerTable{};
};

// The 128-byte header (xmin = ymin = 0) followed by `data`.
inline std::vector<uint8_t> PcxBytes(const TPcxSpec& spec, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), file.begin() + 128);
    const auto put16 = [&](size_t at, uint16_t value) {
        file[at] = static_cast<uint8_t>(value);
        file[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    file[0] = 10;
    file[1] = spec.version;
    file[2] = spec.encoding;
    file[3] = spec.bits;
    put16(8, static_cast<uint16_t>(spec.width - 1));
    put16(10, static_cast<uint16_t>(spec.height - 1));
    put16(12, spec.dpiX);
    put16(14, spec.dpiY);
    for (size_t i = 0; i < 16; ++i) {
        file[16 + 3 * i] = spec.headerTable[i].r;
        file[17 + 3 * i] = spec.headerTable[i].g;
        file[18 + 3 * i] = spec.headerTable[i].b;
    }
    file[65] = spec.planes;
    put16(66, spec.bytesPerLine);
    return file;
}

// The marker byte and a 256-entry table whose entry i is `colour(i)` (default: grey i).
inline void AppendLongTable(std::vector<uint8_t>& file, TRGB (*colour)(int) = nullptr) {
    file.push_back(12);
    for (int i = 0; i < 256; ++i) {
        const TRGB c = colour ? colour(i) : TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        file.insert(file.end(), {c.r, c.g, c.b});
    }
}

// Run-length codes for `line`, each run within the line (at most 63 bytes).
inline void AppendPcxRuns(std::vector<uint8_t>& out, const std::vector<uint8_t>& line) {
    for (size_t i = 0; i < line.size();) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
        if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
    }
}

// A run-length true-colour PCX (three planes) of the given pixels, row 0 at the top.
inline std::vector<uint8_t> TrueColourPcx(uint16_t width, uint16_t height,
                                          TRGB (*colour)(int x, int y, int w, int h)) {
    const uint16_t stride = static_cast<uint16_t>(width + (width & 1));
    std::vector<uint8_t> data;
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            std::vector<uint8_t> line(stride, 0);
            for (int x = 0; x < width; ++x) {
                const TRGB c = colour(x, y, width, height);
                line[x] = plane == 0 ? c.r : plane == 1 ? c.g : c.b;
            }
            AppendPcxRuns(data, line);
        }
    }
    return PcxBytes({.width = width, .height = height, .planes = 3, .bytesPerLine = stride}, data);
}

// A DCX holding `pages` one after the other, listed in the order `listOrder` gives (page
// numbers), with a 0 ending the list.
inline std::vector<uint8_t> DcxBytes(const std::vector<std::vector<uint8_t>>& pages,
                                     const std::vector<size_t>& listOrder) {
    std::vector<uint32_t> offsets;
    uint32_t at = static_cast<uint32_t>(4 + 4 * (listOrder.size() + 1));
    for (const auto& page : pages) {
        offsets.push_back(at);
        at += static_cast<uint32_t>(page.size());
    }
    std::vector<uint8_t> file;
    const auto put32 = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put32(987654321);
    for (const size_t page : listOrder) put32(offsets[page]);
    put32(0);
    for (const auto& page : pages) file.insert(file.end(), page.begin(), page.end());
    return file;
}

// One read of a PCX file (or, with `dcx`, a DCX file) held in memory.
struct TPcxRead {
    TIEBitmap bitmap;
    TIOParamsVals params;
    bool aborting = false;
    std::vector<int32_t> reports;

    // `stopAtPercent`: the progress callback sets the abort flag once it hears that value.
    explicit TPcxRead(const std::vector<uint8_t>& bytes, bool headerOnly = false,
                      int stopAtPercent = -1, bool dcx = false, int32_t page = 0) {
        TMemoryStream stream = StreamOf(bytes);
        params.DcxImageIndex = page;
        TProgressRec progress;
        progress.Aborting = &aborting;
        progress.fOnProgress = [this, stopAtPercent](void*, int32_t percent) {
            reports.push_back(percent);
            if (percent == stopAtPercent) aborting = true;
        };
        if (dcx) {
            TIEReadOptions options;
            options.headerOnly = headerOnly;
            ReadDcx(stream, bitmap, params, progress, options);
        } else {
            TPcxReadOptions options;
            options.headerOnly = headerOnly;
            ReadPcx(stream, bitmap, params, progress, options);
        }
    }
};

}  // namespace velkaro::testing
