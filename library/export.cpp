// The library's only exported symbol; everything else stays hidden.
#include "base/platform.h"
#include "include/velkaro.h"
#include "library/uDLL.h"

// Converts both path strings with PathFromCaller and passes the four numbers unchanged, so any
// clamping is done by Resize; the returned value is the code of Resize's result.
extern "C" int32_t VELKARO_CALL ResizeImage(const char* SourcePath, const char* SaveFolder,
                                            int32_t MaxWidth, int32_t MaxHeight,
                                            int32_t SharpenFactor, int32_t DesiredKB) {
    velkaro::ResizeRequest request;
    request.sourcePath = velkaro::platform::PathFromCaller(SourcePath);
    request.saveFolder = velkaro::platform::PathFromCaller(SaveFolder);
    request.maxWidth = MaxWidth;
    request.maxHeight = MaxHeight;
    request.sharpenFactor = SharpenFactor;
    request.desiredKB = DesiredKB;
    return velkaro::Resize(request).code;
}
