/*
 * Loads one file into a new document view and reports what came out: whether a sized picture
 * loaded, any warnings, whether the decoder stopped early, and a worded error. LoadPicture checks
 * that the path is a regular file, optionally asks the content detector which format to use, and
 * then calls the library's loader. PixelFormatName turns a pixel-format number into its name.
 */
#include "tools/velkaro/loaded_picture.h"

#include <filesystem>

#include "base/platform.h"
#include "document/radidario.h"
#include "formats/detect.h"
#include "formats/filetypes.h"
#include "formats/ioparams.h"
#include "image/vazadirer.h"

namespace velkaro::cli {

LoadedPicture LoadPicture(const std::string& path, bool byExtension) {
    LoadedPicture picture;
    std::error_code ec;
    // The error_code form keeps a failing file check from throwing, and any such failure counts as
    // "not an existing file".
    if (!std::filesystem::is_regular_file(platform::FileSystemPath(path), ec)) {
        picture.error = "not an existing file";
        return picture;
    }
    picture.document = std::make_unique<TRadidArView>();
    TRadidArIO& io = picture.document->IO();
    try {
        // With byExtension the detector is not consulted, so readAs stays ioNone and LoadFromFile
        // chooses the reader by extension.
        picture.readAs = byExtension ? ioNone : FormatFoundInContent(path);
        if (picture.readAs != ioNone) {
            io.LoadFromFileAs(path, picture.readAs);
        } else {
            io.LoadFromFile(path);
        }
    } catch (const std::exception& e) {
        picture.error = e.what();
        return picture;
    }
    picture.aborted = io.Aborting;
    picture.warnings = io.LoadWarnings;
    const TIEBitmap* bitmap = io.IEBitmap();
    // A picture counts as loaded only with a non-empty bitmap and a positive width and height in
    // the params.
    picture.loaded =
        bitmap && !bitmap->IsEmpty() && io.Params().Width > 0 && io.Params().Height > 0;
    if (!picture.loaded) {
        // A recorded load failure is described; without one, the generic sentence stands in.
        picture.error = io.LoadFailure.kind != TLoadFailureKind::None
                            ? DescribeLoadFailure(io.LoadFailure)
                            : "the picture data are damaged or not of this format";
    }
    return picture;
}

const char* PixelFormatName(int pixelFormat) {
    static const char* const kNames[] = {"ieNone",   "ie1g",     "ie8p",   "ie8g",
                                         "ieGray16", "ie24RGB",  "ie32f",  "ieCMYK",
                                         "ieRGB48",  "ieCIELab", "ieRGB32"};
    // Numbers outside 0..10 give "unknown". The bound 11 is the number of entries in the table, so
    // it must grow with it.
    return pixelFormat >= 0 && pixelFormat < 11 ? kNames[pixelFormat] : "unknown";
}

}  // namespace velkaro::cli
