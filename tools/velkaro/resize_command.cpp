/*
 * Runs the resize subcommand, from its arguments to an exit status. It checks the options,
 * prepares the output folder and the optional report, and plans the files. It then hands the plan
 * to RunBatch with a callback that passes each outcome to the progress display and to the report.
 * StopSignals is created before RunBatch so the workers see its flags, and the summary is printed
 * only after progress.Finish has cleared the status line. Exit status is 0 when every started
 * picture was written or skipped, 1 for failures and folder problems, 2 for bad options, an
 * unopenable report or folders inside the output, and 128 plus the signal number after a stop
 * signal.
 */
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/platform.h"
#include "formats/toolkit/sizelimit.h"
#include "tools/velkaro/batch.h"
#include "tools/velkaro/commands.h"
#include "tools/velkaro/options.h"
#include "tools/velkaro/progress.h"
#include "tools/velkaro/report.h"
#include "tools/velkaro/stopsignals.h"
#include "tools/velkaro/text.h"

namespace velkaro::cli {

int RunResize(const std::vector<std::string>& args, FILE* out, FILE* err) {
    // Help is looked for before parsing so it works even beside invalid options; arguments after
    // -- are not examined.
    for (const std::string& arg : args) {
        if (arg == "-h" || arg == "--help") {
            std::fputs(kResizeHelp, out);
            return 0;
        }
        if (arg == "--") break;
    }
    std::string error;
    const auto options = ParseResizeOptions(args, error);
    if (!options) {
        std::fprintf(err, "velkaro resize: %s\nTry 'velkaro resize --help'.\n", error.c_str());
        return 2;
    }

    // A positive value replaces the pixel ceiling before any picture loads; 0 or less leaves it
    // unchanged.
    if (options->maxPixels > 0) SetPixelCeiling(options->maxPixels);
    for (const std::string& note : RangeNotes(*options))
        std::fprintf(err, "velkaro resize: %s\n", note.c_str());

    std::error_code ec;
    // create_directories reports no error when the folder already exists, so only real failures
    // reach the check.
    std::filesystem::create_directories(platform::FileSystemPath(options->outputFolder), ec);
    if (ec) {
        std::fprintf(err, "velkaro resize: cannot create the output folder %s: %s\n",
                     TerminalText(options->outputFolder).c_str(), ec.message().c_str());
        return 1;
    }
    // Said once here rather than once per picture.
    if (!platform::CanCreateFilesIn(options->outputFolder)) {
        std::fprintf(err, "velkaro resize: cannot write into the output folder %s: %s\n",
                     TerminalText(options->outputFolder).c_str(),
                     platform::LastErrorText().c_str());
        return 1;
    }
    // The report is opened before planning, so a bad report path fails before any picture is
    // processed.
    std::unique_ptr<ReportWriter> report;
    if (!options->reportPath.empty()) {
        try {
            report = std::make_unique<ReportWriter>(options->reportPath);
        } catch (const std::exception& e) {
            std::fprintf(err, "velkaro resize: %s\n", TerminalText(e.what()).c_str());
            return 2;
        }
    }

    const Plan planned = MakePlan(options->paths, options->outputFolder,
                                  {options->recursive, options->flat, options->skipExisting});
    if (!planned.insideOutput.empty()) {
        for (const std::string& folder : planned.insideOutput)
            std::fprintf(err,
                         "velkaro resize: the folder %s is inside the output folder %s, whose "
                         "copies are never read back\n",
                         TerminalText(folder).c_str(), TerminalText(options->outputFolder).c_str());
        // Nothing is processed when any named folder lies inside the output folder.
        return 2;
    }
    const std::vector<PlannedFile>& plan = planned.files;
    if (plan.empty()) {
        std::fputs("velkaro resize: no pictures found in the folders named\n", err);
        std::fputs(PassedOverLine(planned.passedOver).c_str(), err);
        // PassedOverLine is empty when nothing was passed over, so only the first message appears
        // then.
        return 1;
    }

    // --quiet wins over --verbose when both are given.
    const Verbosity verbosity = options->quiet     ? Verbosity::kQuiet
                                : options->verbose ? Verbosity::kVerbose
                                                   : Verbosity::kNormal;
    // The status line is drawn only when err is a terminal.
    ProgressDisplay progress(static_cast<int>(plan.size()), verbosity, platform::IsTerminal(err),
                             out, err);
    const StopSignals signals;
    BatchSettings settings;
    settings.width = options->width;
    settings.height = options->height;
    settings.sharpen = options->sharpen;
    settings.kb = options->kb;
    settings.enlarge = options->enlarge;
    settings.atMost = options->atMost;
    settings.shrinkToFit = options->shrinkToFit;
    settings.fast = options->fast;
    settings.strict = options->strict;
    settings.jobs = options->jobs;
    settings.byExtension = options->byExtension;
    // The batch only reads these flags; the pointers stay valid because signals outlives RunBatch.
    settings.stop = &signals.StopStarting();
    settings.cancel = &signals.CancelRunning();
    // The callback may run on several threads; ProgressDisplay locks internally, but report writes
    // are serialized here.
    std::mutex reportMutex;
    const auto start = std::chrono::steady_clock::now();
    const auto outcomes = RunBatch(plan, settings, [&](const FileOutcome& outcome) {
        // Uses the path the library wrote when it has one, and the planned path otherwise.
        const std::string outputPath =
            outcome.result.outputPath.empty() ? outcome.file.outputPath : outcome.result.outputPath;
        progress.FileDone(outcome, outputPath);
        if (report) {
            std::lock_guard lock(reportMutex);
            report->Write(outcome, outputPath);
        }
    });
    progress.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // passedOver comes from the plan rather than from the outcomes, so it is filled in after From.
    BatchSummary summary = BatchSummary::From(outcomes, seconds);
    summary.passedOver = planned.passedOver;
    std::fputs(summary.Format().c_str(), out);
    // A failed flush or a stream error on out gives status 1, unless a signal already decides the
    // status.
    if (std::fflush(out) != 0 || std::ferror(out)) {
        std::fprintf(err, "velkaro resize: cannot write the output: %s\n", std::strerror(errno));
        if (signals.Signal() == 0) return 1;
    }
    // The shell's convention for a run ended by a signal: 128 + its number.
    if (signals.Signal() != 0) return 128 + signals.Signal();
    // Any failed picture makes the status 1.
    return summary.AllDone() ? 0 : 1;
}

}  // namespace velkaro::cli
