/*
 * Writes one report record per finished picture: CSV rows under a fixed header, or one JSON object
 * per line. The constructor picks the format once from the file name's ending. Write emits the
 * same fields in the same order in both forms, quoting text through CsvField or JsonString, and
 * flushes each record at once.
 */
#include "tools/velkaro/report.h"

#include <cstring>
#include <stdexcept>

#include "base/platform.h"
#include "tools/velkaro/text.h"
#include "tools/velkaro/warnings.h"

namespace velkaro::cli {

namespace {

// Compares the end of text with suffix, ignoring case, so "Report.CSV" selects CSV; text shorter
// than the suffix never matches.
bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           strcasecmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0;
}

}  // namespace

ReportWriter::ReportWriter(const std::string& path)
    : out_(platform::FileSystemPath(path), std::ios::out | std::ios::trunc),
      csv_(EndsWithIgnoringCase(path, ".csv")) {
    if (!out_)
        throw std::runtime_error("cannot create the report " + path + ": " + std::strerror(errno));
    // This column order must match the field order that Write uses for CSV rows.
    if (csv_)
        out_ << "source,output,code,output_bytes,target_bytes,final_quality,qualities_tried,"
                "width,height,milliseconds,message,warnings\n";
}

void ReportWriter::Write(const FileOutcome& outcome, const std::string& outputPath) {
    const ResizeResult& r = outcome.result;
    // Only written or skipped pictures have a copy to name; the others get an empty output field.
    const std::string output = outcome.Written() || outcome.Skipped() ? outputPath : "";
    // Rounds to the nearest millisecond: 12.5 becomes 13 and 12.4 becomes 12.
    const long long ms = static_cast<long long>(outcome.milliseconds + 0.5);
    // A clashing or skipped source never reached the library, so it has no result code.
    const bool ran = outcome.file.Runs();
    // Empty in CSV and null in JSON when the library never ran.
    const std::string code = ran ? std::to_string(r.code) : "";
    const std::string message = DescribeOutcome(outcome);
    // A picture that did not load has a reason, not warnings.
    const TLoadWarnings warnings = outcome.HasWarnings() ? r.loadWarnings : TLoadWarnings();
    if (csv_) {
        out_ << CsvField(outcome.file.source) << ',' << CsvField(output) << ',' << code << ','
             << r.outputBytes << ',' << outcome.TargetBytes() << ',' << r.finalQuality << ','
             << JoinNumbers(r.qualitiesTried, " ") << ',' << r.outputWidth << ',' << r.outputHeight
             << ',' << ms << ',' << CsvField(message) << ',' << CsvField(WarningsText(warnings))
             << '\n';
    } else {
        out_ << "{\"source\":" << JsonString(outcome.file.source)
             << ",\"output\":" << JsonString(output) << ",\"code\":" << (ran ? code : "null")
             << ",\"output_bytes\":" << r.outputBytes
             << ",\"target_bytes\":" << outcome.TargetBytes()
             << ",\"final_quality\":" << r.finalQuality << ",\"qualities_tried\":["
             << JoinNumbers(r.qualitiesTried, ",") << "],\"width\":" << r.outputWidth
             << ",\"height\":" << r.outputHeight << ",\"milliseconds\":" << ms
             << ",\"message\":" << JsonString(message) << ",\"warnings\":" << WarningsJson(warnings)
             << "}\n";
    }
    // Flushed per record, so the file holds every finished picture even if the run ends early.
    out_.flush();
}

}  // namespace velkaro::cli
