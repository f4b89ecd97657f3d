// The compiled part of the Python package: one conversion through the library's C++ entry,
// with the interpreter lock released while it runs, so threads convert in parallel; and the
// batch planning and range notes the tool uses, so that both behave alike.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "library/batchplan.h"
#include "library/settingranges.h"
#include "library/uDLL.h"

namespace py = pybind11;

namespace {

// Builds one ResizeRequest from the keyword arguments, runs it with the interpreter lock released,
// then copies the result into a dict with fixed keys. Paths travel as bytes in both directions, so
// they are never decoded as text.
py::dict ResizeOne(const py::bytes& source, const py::bytes& saveFolder, int32_t maxWidth,
                   int32_t maxHeight, int32_t sharpen, int32_t kb, bool atMost, bool shrinkToFit,
                   bool enlarge, bool byExtension, bool fast, bool strict) {
    velkaro::ResizeRequest request;
    request.sourcePath = source;
    request.saveFolder = saveFolder;
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    request.sharpenFactor = sharpen;
    request.desiredKB = kb;
    // shrink_to_fit implies at_most: shrink_to_fit=True with at_most=False still sets atMost.
    request.atMost = atMost || shrinkToFit;
    request.shrinkToFit = shrinkToFit;
    request.enlarge = enlarge;
    // by_extension=True turns format detection off; False turns it on.
    request.detectFormat = !byExtension;
    request.fast = fast;
    request.strict = strict;
    velkaro::ResizeResult result;
    {
        // Only the C++ conversion runs unlocked; the request was already copied out of the Python
        // objects, and the lock is taken back when this block ends, before any Python object is
        // touched again.
        py::gil_scoped_release unlocked;
        result = velkaro::Resize(request);
    }
    py::dict fields;
    fields["code"] = result.code;
    fields["output_path"] = py::bytes(result.outputPath);
    fields["width"] = result.outputWidth;
    fields["height"] = result.outputHeight;
    fields["bytes"] = result.outputBytes;
    // Widened to 64 bits before the multiply, at 1000 bytes per KB: kb 3,000,000 gives
    // 3,000,000,000, which would not fit in 32 bits.
    fields["target_bytes"] = int64_t{result.desiredKB} * 1000;
    fields["final_quality"] = result.finalQuality;
    fields["qualities_tried"] = result.qualitiesTried;
    fields["error"] = result.error;
    fields["refused_pixels"] =
        result.sizeRefusal.kind == velkaro::TSizeRefusalKind::None ? 0 : result.sizeRefusal.pixels;
    fields["reason"] = velkaro::DescribeLoadFailure(result.loadFailure);
    // A readAs of 0 becomes an empty string rather than a type name.
    fields["read_as"] = result.readAs == 0 ? std::string() : velkaro::FileTypeName(result.readAs);
    fields["load_shrink"] = result.loadShrink;
    // A picture that did not load has a reason, not warnings.
    const bool loaded = result.code == 0 || result.refusedForWarnings;
    // A picture refused for its warnings counts as loaded here, so the warnings behind the refusal
    // are listed.
    fields["warnings"] =
        loaded ? velkaro::DescribeLoadWarnings(result.loadWarnings) : std::vector<std::string>();
    return fields;
}

// The planned files as tuples (source, save folder, output path, why it does not run or b"",
// whether its copy exists), and the named folders inside the output folder.
py::tuple PlanBatch(const std::vector<py::bytes>& paths, const py::bytes& outputFolder,
                    bool recursive, bool flat, bool skipExisting) {
    // MakePlan takes std::string, so each bytes path is copied into one.
    std::vector<std::string> named(paths.begin(), paths.end());
    // The braced options are positional: recursive, flat, skip_existing, in that order.
    const velkaro::Plan plan =
        velkaro::MakePlan(named, outputFolder, {recursive, flat, skipExisting});
    py::list files;
    // Files come out in the plan's order; NotRunReason gives b"" for a file that runs, as the
    // tuple layout above states.
    for (const velkaro::PlannedFile& file : plan.files)
        files.append(py::make_tuple(py::bytes(file.source), py::bytes(file.saveFolder),
                                    py::bytes(file.outputPath),
                                    py::bytes(velkaro::NotRunReason(file)), file.copyExists));
    py::list insideOutput;
    for (const std::string& folder : plan.insideOutput) insideOutput.append(py::bytes(folder));
    return py::make_tuple(files, insideOutput);
}

// Maps a Python setting name to its TSetting and passes a label such as "kb=500" for the note. The
// match is exact and case-sensitive; an unknown name raises ValueError in Python.
std::string RangeNote(const std::string& setting, int64_t value) {
    static const std::pair<const char*, velkaro::TSetting> kSettings[] = {
        {"max_width", velkaro::TSetting::BoxWidth},
        {"max_height", velkaro::TSetting::BoxHeight},
        {"sharpen", velkaro::TSetting::Sharpen},
        {"kb", velkaro::TSetting::TargetKB}};
    for (const auto& [name, kind] : kSettings)
        if (setting == name)
            return velkaro::RangeNote(kind, value, setting + "=" + std::to_string(value));
    throw py::value_error("no setting named " + setting);
}

}  // namespace

// None of the arguments has a default, so every keyword must be passed; the names given by py::arg
// are the keywords Python callers use.
PYBIND11_MODULE(_velkaro, module) {
    module.doc() = "Velkaro's conversion, one picture per call";
    module.def("resize", &ResizeOne, py::arg("source"), py::arg("save_folder"),
               py::arg("max_width"), py::arg("max_height"), py::arg("sharpen"), py::arg("kb"),
               py::arg("at_most"), py::arg("shrink_to_fit"), py::arg("enlarge"),
               py::arg("by_extension"), py::arg("fast"), py::arg("strict"),
               "Converts one picture; returns the result's fields as a dict.");
    // The library's function is bound directly, with no wrapper.
    module.def("meaning", &velkaro::ResultCodeMeaning, py::arg("code"),
               "The result code in words.");
    module.def("plan", &PlanBatch, py::arg("paths"), py::arg("output_folder"), py::arg("recursive"),
               py::arg("flat"), py::arg("skip_existing"),
               "The conversions of a batch, planned as the velkaro tool plans them.");
    module.def(
        "range_note", &RangeNote, py::arg("setting"), py::arg("value"),
        "Empty when the value lies in its range, else the sentence that says which is used.");
}
