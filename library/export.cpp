// The library's only exported symbol; everything else is hidden by the version script.
#include "include/velkaro.h"
#include "library/uDLL.h"

extern "C" int32_t ResizeImage(const char* SourcePath, const char* SaveFolder, int32_t MaxWidth,
                               int32_t MaxHeight, int32_t SharpenFactor, int32_t DesiredKB) {
    velkaro::ResizeRequest request;
    request.sourcePath = SourcePath ? SourcePath : "";
    request.saveFolder = SaveFolder ? SaveFolder : "";
    request.maxWidth = MaxWidth;
    request.maxHeight = MaxHeight;
    request.sharpenFactor = SharpenFactor;
    request.desiredKB = DesiredKB;
    return velkaro::Resize(request).code;
}
