// The resize pipeline behind the library's one export.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/progress.h"

namespace velkaro {

// What one conversion did; ResizeImage returns only `code`.
struct ResizeResult {
    int32_t code = 3;        // 0 written, 2 no source, 3 failed, 4 same folder, 5 no save folder
    std::string outputPath;  // the JPEG written (set once the name is known)
    int32_t maxWidth = 0;    // the arguments after clamping
    int32_t maxHeight = 0;
    int32_t sharpenFactor = 0;
    int32_t desiredKB = 0;
    int32_t finalQuality = 0;  // quality of the encoding that was written
    std::vector<int32_t> qualitiesTried;
    int64_t outputBytes = 0;
    int32_t outputWidth = 0;
    int32_t outputHeight = 0;
    bool cancelled = false;  // stopped through the request's cancel flag
    // Set when the reader refused the picture for its declared size (code 3); the ceiling is
    // PixelCeiling() of formats/toolkit/sizelimit.h.
    TSizeRefusal sizeRefusal;
    // What stopped a conversion that raised (an output that cannot be written, say); empty
    // otherwise.
    std::string error;
    // Why the picture did not load (kind None when it loaded).
    TLoadFailure loadFailure;
    // What the reader passed over or filled in in a picture that loaded (the last load's, when
    // a ceiling made the box smaller).
    TLoadWarnings loadWarnings;
    // Nothing was written because the picture loaded with warnings and the request is strict.
    bool refusedForWarnings = false;
    // The format the picture was read as when its content, not its name, chose it (ioNone
    // otherwise); only with ResizeRequest::detectFormat.
    int32_t readAs = 0;
    // 2, 4 or 8 when the fast road had the JPEG decoded shrunk by that much; 1 otherwise.
    int32_t loadShrink = 1;
};

struct ResizeRequest {
    std::string sourcePath;
    std::string saveFolder;
    int32_t maxWidth = 500;
    int32_t maxHeight = 500;
    int32_t sharpenFactor = 4;
    int32_t desiredKB = 50;
    // Off: a picture that fits the box keeps its size (it is still encoded to the target).
    bool enlarge = true;
    // The target is a ceiling: the highest quality whose copy is not larger than it. When even
    // the lowest quality is over, nothing is written (code 3, `error` says so) unless
    // `shrinkToFit`, which makes the box smaller until a copy fits.
    bool atMost = false;
    bool shrinkToFit = false;
    // The fast road: a JPEG is decoded already shrunk by the codec (1/2, 1/4 or 1/8) while at
    // least twice the fitted size remains, then fitted as usual. Faster on large photos; the
    // pixels differ slightly from the exact road's. Never used by ResizeImage.
    bool fast = false;
    // When set and it turns true, the conversion stops at its next step or picture row and
    // writes nothing (code 3, cancelled set).
    const std::atomic<bool>* cancel = nullptr;
    // Read a file whose content its extension's format rejects as the format the content
    // shows. Off for ResizeImage, which chooses by the extension alone.
    bool detectFormat = false;
    // A picture that loads with warnings (a file that ends early, damage passed over) is not
    // written (code 3, refusedForWarnings set). Off for ResizeImage.
    bool strict = false;
};

// The result code in words ("the JPEG file was written", ...).
const char* ResultCodeMeaning(int32_t code);

// "PNG", "TIF": a file type's short name, as people name formats (its first extension).
std::string FileTypeName(int32_t fileType);

// Runs the whole conversion; never throws. Safe to call from several threads at once on
// different files: a call shares nothing mutable with another.
ResizeResult Resize(const ResizeRequest& request) noexcept;

// --- the pipeline's pieces, exposed for the tools and the tests -----------------------------

// 0 when the request may go on, else its code: 2 (source is no existing file), 5 (save folder
// is no existing folder) or 4 (save folder is the source's folder), checked in that order.
int32_t CheckRequestPaths(const std::string& sourcePath, const std::string& saveFolder);

// The save folder as given, a separator unless it ends in one ("/"; on Windows "\" unless it
// ends in "\", "/" or ":"), then the source's file name with its extension replaced by ".jpg".
std::string OutputPathFor(const std::string& saveFolder, const std::string& sourcePath);

}  // namespace velkaro
