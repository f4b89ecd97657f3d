// The compiled part of the Python package: one conversion through the library's C++ entry,
// with the interpreter lock released while it runs, so threads convert in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>

#include "library/uDLL.h"

namespace py = pybind11;

namespace {

py::dict ResizeOne(const py::bytes& source, const py::bytes& saveFolder, int32_t maxWidth,
                   int32_t maxHeight, int32_t sharpen, int32_t kb, bool byExtension) {
    velkaro::ResizeRequest request;
    request.sourcePath = source;
    request.saveFolder = saveFolder;
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    request.sharpenFactor = sharpen;
    request.desiredKB = kb;
    request.detectFormat = !byExtension;
    velkaro::ResizeResult result;
    {
        py::gil_scoped_release unlocked;
        result = velkaro::Resize(request);
    }
    py::dict fields;
    fields["code"] = result.code;
    fields["output_path"] = py::bytes(result.outputPath);
    fields["width"] = result.outputWidth;
    fields["height"] = result.outputHeight;
    fields["bytes"] = result.outputBytes;
    fields["target_bytes"] = int64_t{result.desiredKB} * 1000;
    fields["final_quality"] = result.finalQuality;
    fields["qualities_tried"] = result.qualitiesTried;
    fields["error"] = result.error;
    fields["refused_pixels"] =
        result.sizeRefusal.kind == velkaro::TSizeRefusalKind::None ? 0 : result.sizeRefusal.pixels;
    fields["reason"] = velkaro::DescribeLoadFailure(result.loadFailure);
    fields["read_as"] = result.readAs == 0 ? std::string() : velkaro::FileTypeName(result.readAs);
    return fields;
}

}  // namespace

PYBIND11_MODULE(_velkaro, module) {
    module.doc() = "Velkaro's conversion, one picture per call";
    module.def("resize", &ResizeOne, py::arg("source"), py::arg("save_folder"),
               py::arg("max_width"), py::arg("max_height"), py::arg("sharpen"), py::arg("kb"),
               py::arg("by_extension"),
               "Converts one picture; returns the result's fields as a dict.");
    module.def("meaning", &velkaro::ResultCodeMeaning, py::arg("code"),
               "The result code in words.");
}
