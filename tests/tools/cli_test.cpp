// The velkaro command-line tool: argument handling, batch behaviour and its outputs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "document/radidario.h"
#include "document/radidarview.h"
#include "image/vazadirer.h"
#include "support/hostile_files.h"
#include "support/small_filesystem.h"
#include "tools/velkaro/options.h"
#include "tools/velkaro/text.h"

namespace fs = std::filesystem;
using velkaro::cli::ParseResizeOptions;

namespace {

// Reads a whole file into a string; a missing file gives an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// status stays -1 when the shell did not exit normally, for example when a signal ended it.
struct RunResult {
    int status = -1;
    std::string out, err;
};

// Each test works in its own folder under the system temporary folder. The folder is named with
// the process id and the test's name, so separate tests and parallel test processes do not share
// it. It is removed before the test, in case an aborted run left it, and again after the test.
class CliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("velkaro-cli-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "in");
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the tool with `args` (already shell-quoted where needed).
    RunResult Velkaro(const std::string& args) {
        // The arguments are pasted in unquoted, so callers quote whatever the shell would split.
        // Output and errors go to files inside root, and stdin comes from /dev/null so the tool
        // can never wait for input.
        const std::string command = std::string(VELKARO_CLI_PATH) + " " + args + " >" +
                                    (root / "stdout").string() + " 2>" +
                                    (root / "stderr").string() + " </dev/null";
        RunResult run;
        const int raw = std::system(command.c_str());
        // On POSIX, std::system returns a wait status. An abnormal end becomes -1 here rather than
        // a code the tool could have chosen.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = ReadText(root / "stdout");
        run.err = ReadText(root / "stderr");
        return run;
    }
    // Starts the tool with `args` in the background, its temporary folder inside root.
    pid_t Start(const std::string& args) {
        // TMPDIR points the tool's temporary files into root/tmp, so the signal tests can check
        // that this folder is left empty.
        fs::create_directories(root / "tmp");
        // "exec" replaces the shell with the tool, so the returned pid is the tool's own and kill
        // signals reach the tool rather than the shell.
        const std::string command = "TMPDIR=" + (root / "tmp").string() + " exec " +
                                    std::string(VELKARO_CLI_PATH) + " " + args + " >" +
                                    (root / "stdout").string() + " 2>" +
                                    (root / "stderr").string() + " </dev/null";
        const pid_t child = fork();
        if (child == 0) {
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails; _exit ends the child without running the test
            // framework's cleanup inherited from the parent.
            _exit(127);
        }
        return child;
    }
    // Copies of a sample, enough to keep a one-job run busy for a while.
    void ManyPictures(int count) {
        // Copies the same sample under the names photo0.jpg, photo1.jpg and so on.
        for (int i = 0; i < count; ++i)
            CopySample("astronaut.jpg", root / "in" / ("photo" + std::to_string(i) + ".jpg"));
    }
    // Files in `folder` that are neither finished JPEG copies nor expected.
    std::vector<std::string> Leftovers(const fs::path& folder) {
        std::vector<std::string> found;
        // A folder that the run never created holds no leftovers.
        if (!fs::exists(folder)) return found;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string bytes = ReadText(entry.path());
            // A file counts as finished only if it is named .jpg, is longer than 4 bytes, starts
            // with the JPEG start marker FF D8 and ends with the end marker FF D9. A copy cut off
            // while it was being written fails the last check.
            const bool wholeJpeg = entry.path().extension() == ".jpg" && bytes.size() > 4 &&
                                   bytes.compare(0, 2, "\xFF\xD8") == 0 &&
                                   bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
            if (!wholeJpeg) found.push_back(entry.path().filename().string());
        }
        return found;
    }
    void CopySample(const std::string& name, const fs::path& to) {
        fs::create_directories(to.parent_path());
        // With default options, std::filesystem::copy_file throws if the target exists, so each
        // test must copy to a given name only once.
        fs::copy_file(fs::path(VELKARO_SAMPLES_DIR) / name, to);
    }

    // Set in SetUp and removed in TearDown.
    fs::path root;
};

}  // namespace

// The first parse shows the defaults: a 500 × 500 box, sharpening 4, a 50 KB target and at least
// one job.
TEST(ResizeOptions, ParsesValuesAndDefaults) {
    std::string error;
    auto options = ParseResizeOptions({"a.jpg", "-o", "out"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->width, 500);
    EXPECT_EQ(options->height, 500);
    EXPECT_EQ(options->sharpen, 4);
    EXPECT_EQ(options->kb, 50);
    EXPECT_GE(options->jobs, 1);

    // Options may follow the paths, --kb takes its value after "=", and --box splits 1000x800 into
    // a width and a height. A --max-pixels value of five billion must survive, so maxPixels holds
    // more than 32 bits.
    options = ParseResizeOptions({"--box", "1000x800", "--kb=80", "-j", "3", "-r", "--sharpen", "0",
                                  "-o", "o", "x", "y", "--max-pixels", "5000000000"},
                                 error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->width, 1000);
    EXPECT_EQ(options->height, 800);
    EXPECT_EQ(options->kb, 80);
    EXPECT_EQ(options->jobs, 3);
    EXPECT_EQ(options->sharpen, 0);
    EXPECT_TRUE(options->recursive);
    EXPECT_EQ(options->maxPixels, 5'000'000'000);
    EXPECT_EQ(options->paths, (std::vector<std::string>{"x", "y"}));
    // Without their flags, all of these switches are off except enlarge, which is on by default.
    EXPECT_FALSE(options->flat || options->skipExisting || options->atMost ||
                 options->shrinkToFit || !options->enlarge || options->fast);

    // --no-enlarge clears enlarge, and --shrink-to-fit turns atMost on without that option's own
    // flag.
    options = ParseResizeOptions(
        {"x", "-o", "o", "--flat", "--skip-existing", "--shrink-to-fit", "--no-enlarge", "--fast"},
        error);
    ASSERT_TRUE(options) << error;
    EXPECT_TRUE(options->flat && options->skipExisting && options->shrinkToFit && options->fast);
    EXPECT_TRUE(options->atMost);  // implied by --shrink-to-fit
    EXPECT_FALSE(options->enlarge);
}

// Each case must fail and leave a message. The cases are nothing to convert, no output folder, an
// option without its value, a box without a height, a width that is not a number, zero jobs, an
// unknown option, -q together with -v, and a pixel limit of zero.
TEST(ResizeOptions, RejectsUsageErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "out"},    // nothing to convert
        {"a.jpg"},        // no output folder
        {"a.jpg", "-o"},  // option without its value
        {"a.jpg", "-o", "out", "--box", "1000"},
        {"a.jpg", "-o", "out", "--width", "wide"},
        {"a.jpg", "-o", "out", "-j", "0"},
        {"a.jpg", "-o", "out", "--colour"},
        {"a.jpg", "-o", "out", "-q", "-v"},
        {"a.jpg", "-o", "out", "--max-pixels", "0"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseResizeOptions(args, error)) << ::testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

// Help and version exit with 0. No arguments, an unknown command and a usage error exit with 2,
// and the usage message on stderr mentions "-o DIR".
TEST_F(CliTest, HelpAndUsageErrorsUseTheirExitCodes) {
    EXPECT_EQ(Velkaro("--help").status, 0);
    const RunResult version = Velkaro("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velkaro " VELKARO_VERSION "\n");
    RunResult help = Velkaro("resize --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--kb"), std::string::npos);
    EXPECT_EQ(Velkaro("").status, 2);
    EXPECT_EQ(Velkaro("shrink x").status, 2);
    RunResult usage = Velkaro("resize --width 9 x");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("-o DIR"), std::string::npos) << usage.err;
}

// Two good pictures, one file under a picture extension that is not a picture, and a .txt file.
// The run must exit with 1 yet write the other two. It must count 3 pictures, since the .txt file
// is passed over, and name the broken one on stderr with the reason.
TEST_F(CliTest, FolderRunWithABrokenPictureWritesTheOthersAndExitsOne) {
    CopySample("astronaut.jpg", root / "in" / "astronaut.jpg");
    CopySample("chelsea.bmp", root / "in" / "chelsea.bmp");
    std::ofstream(root / "in" / "broken.png") << "this is not a picture";
    std::ofstream(root / "in" / "notes.txt") << "not a picture extension: skipped";

    const RunResult run =
        Velkaro("resize -j 2 --kb 20 " + (root / "in").string() + " -o " + (root / "out").string() +
                " --report " + (root / "report.csv").string());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_TRUE(fs::exists(root / "out" / "astronaut.jpg"));
    EXPECT_TRUE(fs::exists(root / "out" / "chelsea.jpg"));
    EXPECT_FALSE(fs::exists(root / "out" / "broken.jpg"));
    EXPECT_NE(run.err.find("broken.png: did not load: the picture data are damaged"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("3 pictures"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 written, 1 failed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("passed over 1 file in the folders that no decoder reads (.txt 1)"),
              std::string::npos)
        << run.out;

    // One CSV record per picture with the library's results.
    std::istringstream report(ReadText(root / "report.csv"));
    std::string line;
    std::getline(report, line);
    EXPECT_EQ(line,
              "source,output,code,output_bytes,target_bytes,final_quality,qualities_tried,"
              "width,height,milliseconds,message,warnings");
    // Each record other than the astronaut's is only counted, and exactly three are expected, one
    // per picture.
    int records = 0;
    while (std::getline(report, line)) {
        ++records;
        if (line.find("astronaut.jpg,") == std::string::npos) continue;
        EXPECT_NE(line.find(",0,"), std::string::npos) << line;
        EXPECT_NE(line.find(",500,500,"), std::string::npos) << line;  // 512² fitted to 500²
        // Output bytes as written, then the target.
        std::string sizes = std::to_string(fs::file_size(root / "out" / "astronaut.jpg"));
        sizes += ",20000,";
        EXPECT_NE(line.find(sizes), std::string::npos) << line;
    }
    EXPECT_EQ(records, 3);
}

// An interrupted download: the copy is written and the user told what it lacks, in the
// picture's line, the summary and the report; --strict makes it a failure and writes nothing.
TEST_F(CliTest, APictureCutShortIsWrittenWithItsWarningUnlessStrict) {
    // Half of a JPEG's bytes stands for a download cut short.
    CopySample("coffee.png", root / "in" / "coffee.png");
    std::string cut = ReadText(fs::path(VELKARO_SAMPLES_DIR) / "astronaut.jpg");
    cut.resize(cut.size() / 2);
    std::ofstream(root / "in" / "holiday.jpg", std::ios::binary) << cut;
    // The grey share depends on where the file was cut, so the regex leaves the percentage open.
    const auto warning = ::testing::ContainsRegex(
        "in/holiday\\.jpg: the file ends early; the lower [0-9]+ % of the picture is grey\n");

    // Said even with --quiet.
    const RunResult run =
        Velkaro("resize -q " + (root / "in").string() + " -o " + (root / "out").string() +
                " --report " + (root / "report.jsonl").string());
    // The cut picture is written, so the run exits with 0, and the warning still reaches stderr
    // although -q is given.
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_THAT(run.err, warning);
    EXPECT_NE(run.out.find("2 written, 0 failed\n  1 × written with warnings\n"), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(root / "out" / "holiday.jpg"));
    const std::string report = ReadText(root / "report.jsonl");
    EXPECT_THAT(report, ::testing::ContainsRegex(
                            R"("message":"written with warnings","warnings":\["the file ends )"
                            R"(early; the lower [0-9]+ % of the picture is grey"\])"));
    // The whole picture gets the plain message with an empty warning list.
    EXPECT_NE(report.find("\"message\":\"written\",\"warnings\":[]"), std::string::npos) << report;

    // With --strict the cut picture counts as failed: the run exits with 1 and the picture is not
    // written, while the whole one still is. The warning line is printed as well as the refusal.
    const RunResult strict =
        Velkaro("resize --strict " + (root / "in").string() + " -o " + (root / "strict").string());
    EXPECT_EQ(strict.status, 1) << strict.out << strict.err;
    EXPECT_FALSE(fs::exists(root / "strict" / "holiday.jpg"));
    EXPECT_TRUE(fs::exists(root / "strict" / "coffee.jpg"));
    EXPECT_NE(strict.err.find("holiday.jpg: not written (--strict): the picture loaded with "
                              "warnings"),
              std::string::npos)
        << strict.err;
    EXPECT_THAT(strict.err, warning);
    EXPECT_NE(strict.out.find("1 written, 1 failed\n  1 × not written: loaded with warnings "
                              "(--strict)\n"),
              std::string::npos)
        << strict.out;
}

// info shows the reader's warning as a line in its text form and in the warnings array of its JSON
// form; a whole file gives an empty array.
TEST_F(CliTest, InfoShowsWhatTheReaderFilledIn) {
    std::string cut = ReadText(fs::path(VELKARO_SAMPLES_DIR) / "astronaut.jpg");
    cut.resize(cut.size() / 2);
    std::ofstream(root / "in" / "holiday.jpg", std::ios::binary) << cut;
    const RunResult text = Velkaro("info " + (root / "in" / "holiday.jpg").string());
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, ::testing::ContainsRegex("\n  warning:      the file ends early; the "
                                                   "lower [0-9]+ % of the picture is grey\n"));
    const RunResult json = Velkaro("info --json " + (root / "in" / "holiday.jpg").string());
    EXPECT_THAT(json.out, ::testing::ContainsRegex(R"("warnings":\["the file ends early; the )"
                                                   R"(lower [0-9]+ % of the picture is grey"\])"));
    const RunResult sound =
        Velkaro("info --json " + std::string(VELKARO_SAMPLES_DIR) + "/rocket.jpg");
    EXPECT_NE(sound.out.find("\"warnings\":[]"), std::string::npos) << sound.out;
}

// Two cameras' IMG_0001.jpg in a tree whose output folder lies inside it: the tree is kept
// below the output folder, a second run does not pick up the copies, --flat puts them side by
// side and reports the clash, and --skip-existing resumes a run.
TEST_F(CliTest, FolderTreesAreKeptAndCopiesNeverReadBack) {
    // Two sources named IMG_0001.jpg in different folders, and a BMP one level deeper.
    CopySample("astronaut.jpg", root / "in" / "cam1" / "IMG_0001.jpg");
    CopySample("rocket.jpg", root / "in" / "cam2" / "IMG_0001.jpg");
    CopySample("chelsea.bmp", root / "in" / "cam2" / "2024" / "IMG_0002.bmp");
    const std::string in = (root / "in").string();
    const fs::path web = root / "in" / "web";
    // The output folder lies inside the input folder, and -r walks the input tree.
    const std::string resize = "resize -r --kb 20 " + in + " -o " + web.string();

    RunResult run = Velkaro(resize + " --report " + (root / "first.jsonl").string());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3 pictures"), std::string::npos) << run.out;
    const std::string first = ReadText(root / "first.jsonl");
    // The report gives each copy the source's path below the output folder, so the two IMG_0001
    // copies keep their camera folders.
    EXPECT_NE(
        first.find("\"output\":\"" + (web / "cam1" / "IMG_0001.jpg").string() + "\",\"code\":0,"),
        std::string::npos)
        << first;
    EXPECT_NE(first.find("\"" + (web / "cam2" / "IMG_0001.jpg").string() + "\""),
              std::string::npos);
    EXPECT_NE(first.find("\"width\":500,\"height\":500"), std::string::npos);  // the astronaut
    // 640 × 427 fitted to 500 wide: 427 × 500 / 640 ≈ 333.6, which gives 333.
    EXPECT_NE(first.find("\"width\":500,\"height\":333"), std::string::npos);  // the rocket
    EXPECT_TRUE(fs::exists(web / "cam2" / "2024" / "IMG_0002.jpg"));

    // A second run over the same tree must still find 3 pictures, so the copies under web are not
    // read as sources, and no web/web folder appears.
    run = Velkaro(resize);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("3 pictures"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(web / "web"));

    // With --flat, both IMG_0001 sources want the same name in one folder. cam1's copy takes it,
    // cam2's is refused with both paths named, and the run exits with 1.
    run = Velkaro(resize + " --flat -o " + (root / "flat").string());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("cam2/IMG_0001.jpg: not converted: its output name " +
                           (root / "flat" / "IMG_0001.jpg").string() + " is already taken by " +
                           (root / "in" / "cam1" / "IMG_0001.jpg").string()),
              std::string::npos)
        << run.err;

    // A run stopped after one picture, resumed.
    fs::remove(web / "cam2" / "IMG_0001.jpg");
    fs::remove(web / "cam2" / "2024" / "IMG_0002.jpg");
    // Only the cam1 copy remains, so --skip-existing writes the two removed copies and skips
    // cam1's.
    run = Velkaro(resize + " --skip-existing --report " + (root / "resumed.csv").string());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("2 written, 1 skipped (their copies exist), 0 failed"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("cam1/IMG_0001.jpg: skipped: its copy " +
                           (web / "cam1" / "IMG_0001.jpg").string() + " exists already"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(web / "cam2" / "IMG_0001.jpg"));
    // The skipped picture still gets a CSV record, and its message begins with the skip.
    EXPECT_NE(ReadText(root / "resumed.csv").find(",,0,0,0,,0,0,0,skipped: its copy "),
              std::string::npos);

    // Naming the output folder (or a folder in it) as a source is a usage error.
    run = Velkaro("resize -r " + (web / "cam1").string() + " -o " + web.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("is inside the output folder"), std::string::npos) << run.err;
}

// Numbers outside their range are said once per run, however many pictures there are.
TEST_F(CliTest, ValuesOutsideTheirRangeAreSaidOnce) {
    CopySample("astronaut.jpg", root / "in" / "a.jpg");
    CopySample("rocket.jpg", root / "in" / "b.jpg");
    // Each value lies outside its range: 2000 KB above 500, a box width of 50 below 100 and a
    // height of 5000 above 2000, and sharpening 25 above 20. The run still exits with 0, using the
    // nearest limit.
    const RunResult run = Velkaro("resize --kb 2000 --box 50x5000 --sharpen=25 " +
                                  (root / "in").string() + " -o " + (root / "out").string());
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string note :
         {"velkaro resize: --kb 2000 is above the largest target, 500 KB: using 500\n",
          "velkaro resize: --box 50x5000 is below the narrowest box, 100 px: using 100\n",
          "velkaro resize: --box 50x5000 is above the highest box, 2000 px: using 2000\n",
          "velkaro resize: --sharpen 25 is above the strongest sharpening, 20: using 20\n"}) {
        // Each note must be found once, and a second search starting just past the first hit must
        // fail, so the two pictures do not repeat a note.
        const auto at = run.err.find(note);
        EXPECT_NE(at, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find(note, at + 1), std::string::npos) << run.err;
    }
    // Values exactly at the limits give no note at all.
    EXPECT_EQ(Velkaro("resize --kb 500 --box 100x2000 " + (root / "in").string() + " -o " +
                      (root / "out").string())
                  .err,
              "");
}

// --no-enlarge keeps a picture smaller than the box at its size; --at-most keeps under the
// target where the default search lands over it; --shrink-to-fit makes the box smaller.
TEST_F(CliTest, SizeOptionsReachTheLibrary) {
    CopySample("chelsea.bmp", root / "in" / "chelsea.bmp");
    CopySample("rocket.jpg", root / "in" / "rocket.jpg");
    const std::string chelsea = (root / "in" / "chelsea.bmp").string();
    const std::string rocket = (root / "in" / "rocket.jpg").string();
    // -v is given so that the line carrying each copy's size appears on stdout for the checks.
    const std::string out = " -v -o " + (root / "out").string();

    // Fitting chelsea's 451 × 300 into 1000 × 1000 scales it by 1000 / 451: 300 × 1000 / 451 ≈
    // 665.2, which gives 1000x665.
    RunResult run = Velkaro("resize --box 1000x1000 " + chelsea + out);
    EXPECT_NE(run.out.find("(1000x665, "), std::string::npos) << run.out;
    run = Velkaro("resize --box 1000x1000 --no-enlarge " + chelsea + out);
    EXPECT_NE(run.out.find("(451x300, "), std::string::npos) << run.out;

    // Without --at-most, the search for --kb 20 ends at quality 75 with 20.7 KB, just over the
    // target.
    run = Velkaro("resize --kb 20 " + rocket + out);
    // The copy keeps the sample's EXIF block, rebuilt without the tags the sample lacks.
    EXPECT_NE(run.out.find("(500x333, 20.7 KB, quality 75"), std::string::npos) << run.out;
    // With --at-most, the same conversion must stay at or under 20,000 bytes.
    run = Velkaro("resize --kb 20 --at-most " + rocket + out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(fs::file_size(root / "out" / "rocket.jpg"), 20000u) << run.out;

    // At 2000 × 2000 a 5 KB target is out of reach with --at-most alone, so the run fails and
    // names the lowest quality. --shrink-to-fit instead makes the box smaller until the copy fits
    // in 5,000 bytes.
    run = Velkaro("resize --kb 5 --box 2000x2000 --at-most " + rocket + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("rocket.jpg: could not be converted: even the lowest quality, 5, "
                           "gives "),
              std::string::npos)
        << run.err;
    run = Velkaro("resize --kb 5 --box 2000x2000 --shrink-to-fit " + rocket + out);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_LE(fs::file_size(root / "out" / "rocket.jpg"), 5000u) << run.out;

    // 640 x 427 into 150 x 150: half of it still holds twice the 150 x 100 copy.
    run = Velkaro("resize --fast --box 150x150 " + rocket + out);
    // 427 × 150 / 640 ≈ 100.1 gives 150x100, and with --fast the tool reports decoding at half
    // size.
    EXPECT_NE(run.out.find("(150x100, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", decoded at 1/2, qualities tried "), std::string::npos) << run.out;
}

TEST_F(CliTest, InterruptFinishesThePicturesInProgressAndExits130) {
    // 300 copies enlarged to 2000 × 2000 with one job keep the run busy well past the 400 ms wait,
    // so SIGINT arrives mid-run. The tool must exit with 130, report the pictures not started,
    // leave only whole JPEG copies and empty its temporary folder.
    ManyPictures(300);
    const pid_t child = Start("resize -j 1 --box 2000x2000 " + (root / "in").string() + " -o " +
                              (root / "out").string());
    // The outcome rests on timing: a run that ended before 400 ms would never see the signal.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    // The tool must exit on its own after SIGINT rather than be ended by the signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string out = ReadText(root / "stdout");
    EXPECT_NE(out.find("not started: the run was stopped"), std::string::npos) << out;
    EXPECT_EQ(Leftovers(root / "out"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(root / "tmp"));
}

TEST_F(CliTest, KillAtAnyMomentLeavesNoFileBehind) {
    // SIGKILL cannot be caught, so no code in the tool runs after it. At each of four delays, the
    // output folder must hold only whole JPEG copies and the temporary folder must be empty.
    // root/out keeps the copies from earlier rounds.
    ManyPictures(40);
    for (int delayMs : {20, 90, 160, 300}) {
        const pid_t child = Start("resize -j 2 --box 2000x2000 " + (root / "in").string() + " -o " +
                                  (root / "out").string());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        kill(child, SIGKILL);
        int status = 0;
        // waitpid reaps the child before the folders are checked, so the killed process can no
        // longer be writing.
        waitpid(child, &status, 0);
        EXPECT_EQ(Leftovers(root / "out"), std::vector<std::string>{}) << delayMs << " ms";
        EXPECT_TRUE(fs::is_empty(root / "tmp")) << delayMs << " ms";
    }
}

TEST_F(CliTest, SourcesWithTheSameOutputNameClash) {
    // The two sources differ in folder and format but share a base name, so both map to photo.jpg
    // in the output folder.
    CopySample("astronaut.jpg", root / "in" / "a" / "photo.jpg");
    CopySample("chelsea.bmp", root / "in" / "b" / "photo.bmp");
    const RunResult run =
        Velkaro("resize --quiet " + (root / "in" / "a" / "photo.jpg").string() + " " +
                (root / "in" / "b" / "photo.bmp").string() + " -o " + (root / "out").string() +
                " --report " + (root / "report.jsonl").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("photo.bmp: not converted: its output name " +
                           (root / "out" / "photo.jpg").string() + " is already taken by " +
                           (root / "in" / "a" / "photo.jpg").string()),
              std::string::npos)
        << run.err;
    // The first source owns the name: the copy is the astronaut (512 × 512 → 500 × 500).
    const std::string report = ReadText(root / "report.jsonl");
    // The first source's record carries code 0 and the second's carries code null, because the
    // second was never converted.
    EXPECT_NE(report.find("\"code\":0"), std::string::npos) << report;
    EXPECT_NE(report.find("\"code\":null"), std::string::npos) << report;
    EXPECT_NE(report.find("\"width\":500,\"height\":500"), std::string::npos) << report;
}

// info --json must report the JPEG's format, size, pixel format, resolution, colour space, markers
// and EXIF fields.
TEST_F(CliTest, InfoJsonDescribesAJpeg) {
    const RunResult run =
        Velkaro("info --json " + std::string(VELKARO_SAMPLES_DIR) + "/rocket.jpg");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* field :
         {"\"loaded\":true", "\"format\":\"JPEG Bitmap\"", "\"file_type\":3",
          "\"width\":640,\"height\":427", "\"pixel_format\":\"ie24RGB\"",
          "\"dpi_x\":300,\"dpi_y\":300", "\"color_space\":\"YCbCr\"", "\"progressive\":true",
          "{\"marker\":\"APP1\",\"bytes\":", "\"exif\":true", "\"icc\":false", "\"frames\":1",
          "\"exif_fields\":{\"camera\":\"Velkaro samples converted sample\"",
          "\"taken\":\"2026:12:13 00:00:00\"", "\"orientation\":1", "\"iptc_datasets\":0"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << " in " << run.out;
    // --json must print the whole description as a single line.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);

    // A path that does not exist is refused with exit code 1.
    const RunResult missing = Velkaro("info " + (root / "none.jpg").string());
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("not an existing file"), std::string::npos) << missing.err;
}

// A PNG saved under a JPEG name is read as what it is, and the tool says so; with
// --by-extension it goes to the JPEG reader, as through ResizeImage, and fails with the reason.
TEST_F(CliTest, PictureWithTheWrongExtensionIsReadAsItsContent) {
    // coffee.png is copied under a .jpg name.
    CopySample("coffee.png", root / "in" / "holiday.jpg");
    const std::string files =
        (root / "in" / "holiday.jpg").string() + " -o " + (root / "out").string();
    const RunResult run = Velkaro("resize " + files);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(root / "out" / "holiday.jpg"));
    // The notice may go to either stream, so both are searched.
    EXPECT_NE((run.out + run.err).find("read as PNG"), std::string::npos) << run.out << run.err;

    const RunResult strict = Velkaro("resize --by-extension " + files);
    EXPECT_EQ(strict.status, 1) << strict.out << strict.err;
    EXPECT_NE(strict.err.find("did not load: the picture data are damaged"), std::string::npos)
        << strict.err;

    // info reports the format found in the content and its file_type: 8 here, against 3 for the
    // real JPEG in InfoJsonDescribesAJpeg.
    const RunResult info = Velkaro("info --json " + (root / "in" / "holiday.jpg").string());
    EXPECT_NE(info.out.find("\"read_as\":\"PNG\""), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\"file_type\":8"), std::string::npos) << info.out;
}

// A camera photo whose thumbnail is a bare JPEG stream without size tags.
TEST_F(CliTest, InfoJsonShowsTheSizeOfACameraThumbnail) {
    const RunResult run =
        Velkaro("info --json " + std::string(VELKARO_TEST_DATA) + "/camera/DSCN0012.jpg");
    EXPECT_EQ(run.status, 0) << run.err;
    // The thumbnail's size must be reported even though the file has no size tags for it.
    EXPECT_NE(run.out.find("\"thumbnail\":[160,120]"), std::string::npos) << run.out;
}

// PCX and Targa files show their own fields.
TEST_F(CliTest, InfoJsonShowsPcxAndTargaFields) {
    const std::string data = VELKARO_TEST_DATA;
    const RunResult pcx = Velkaro("info --json " + data + "/pcx/palette8.pcx");
    EXPECT_EQ(pcx.status, 0) << pcx.err;
    // The PCX details carry the file's version and its colour count.
    EXPECT_NE(pcx.out.find("\"details\":{\"pcx_version\":5,\"colours\":256}"), std::string::npos)
        << pcx.out;
    const RunResult tga = Velkaro("info --json " + data + "/tga/grey8_rle.tga");
    EXPECT_EQ(tga.status, 0) << tga.err;
    // The TGA fields: run-length coding, grey and the gamma, given as a string.
    for (const char* field : {"\"run_length\":true", "\"grey\":true", "\"gamma\":\"2.2\""})
        EXPECT_NE(tga.out.find(field), std::string::npos) << field << " in " << tga.out;
}

TEST_F(CliTest, InfoShowsTheFieldsOfIconsCursorsAndAnymaps) {
    // A plain-text PGM two pixels wide and one high; its comment line must appear under details.
    std::ofstream(root / "in" / "scan.pgm") << "P2\n# a scanner\n2 1 255\n0 0";
    // A 1 x 1 cursor of 24 bits with its hot spot at (5, 7).
    const unsigned char cursor[] = {0, 0, 2, 0,  1, 0, 1, 1, 0, 0, 5, 0, 7, 0, 48, 0, 0, 0, 22,
                                    0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,  1, 0, 24};
    std::vector<char> bytes(cursor, cursor + sizeof(cursor));
    // Pads the byte list with zero bytes up to 22 + 48 = 70 bytes.
    bytes.resize(22 + 48);
    std::ofstream(root / "in" / "arrow.cur", std::ios::binary).write(bytes.data(), bytes.size());
    const struct {
        std::string file;
        const char* details;
    } cases[] = {
        {std::string(VELKARO_TEST_DATA) + "/ico/png256.ico",
         "\"details\":{\"entry\":0,\"entries\":\"16x16x32, 48x48x32\"}"},
        {(root / "in" / "arrow.cur").string(),
         "\"details\":{\"entry\":0,\"hotSpotX\":5,\"hotSpotY\":7}"},
        {(root / "in" / "scan.pgm").string(), "\"details\":{\"comments\":\"a scanner\"}"},
    };
    // Each file is inspected with info --json, and its details object must appear exactly as
    // given.
    for (const auto& c : cases) {
        const RunResult run = Velkaro("info --json " + c.file);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.details), std::string::npos) << run.out;
    }
}

TEST_F(CliTest, InfoJsonShowsTheTiffFields) {
    // The two-page TIFF must show its page count, compression, photometric, bits, samples, planar
    // layout and tiling in one details object.
    const RunResult run =
        Velkaro("info --json " + std::string(VELKARO_TEST_DATA) + "/tiff/two-pages.tif");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find("\"details\":{\"pages\":2,\"compression\":\"LZW\",\"photometric\":"
                     "\"RGB\",\"bits\":8,\"samples\":3,\"planar\":\"chunky\",\"tiled\":false}"),
        std::string::npos)
        << run.out;
}

TEST_F(CliTest, InfoJsonShowsThePhotoshopFields) {
    const RunResult run =
        Velkaro("info --json " + std::string(VELKARO_TEST_DATA) + "/psd/rgb8_layers.psd");
    EXPECT_EQ(run.status, 0) << run.err;
    // The layered file shows an empty resources string.
    EXPECT_NE(run.out.find("\"details\":{\"colour_mode\":\"RGB\",\"bits\":8,\"channels\":3,"
                           "\"layers\":2,\"resources\":\"\"}"),
              std::string::npos)
        << run.out;
    const RunResult named =
        Velkaro("info --json " + std::string(VELKARO_TEST_DATA) + "/psd/rgb8.psd");
    // A file with resources lists their ids, separated by spaces.
    EXPECT_NE(named.out.find("\"resources\":\"1005 1060 2000\""), std::string::npos) << named.out;
}

TEST_F(CliTest, InfoJsonShowsTheCodecOfTheNewerFormats) {
    const std::string data = VELKARO_TEST_DATA;
    const struct {
        std::string file;
        const char* details;
    } cases[] = {
        {data + "/heif/hevc_deep10.heic",
         "\"details\":{\"codec\":\"HEVC\",\"bits\":10,\"alpha\":false}"},
        {data + "/heif/av1_metadata.avif",
         "\"details\":{\"codec\":\"AV1\",\"bits\":8,\"alpha\":false,"
         "\"profile\":\"sRGB built-in\"}"},
        {data + "/webp/animated.webp",
         "\"frames\":2,\"details\":{\"codec\":\"lossless WebP\",\"bits\":8,\"alpha\":false}"},
        {data + "/jxl/alpha_lossy.jxl",
         "\"details\":{\"codec\":\"JPEG XL\",\"bits\":8,\"alpha\":true}"},
    };
    // The details must appear as given; for the animated WebP, the frame count must come just
    // before them.
    for (const auto& c : cases) {
        const RunResult run = Velkaro("info --json " + c.file);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.details), std::string::npos) << run.out;
    }
    // The EXIF lines a JPEG gets, from the EXIF item of an AVIF.
    const RunResult exif = Velkaro("info --json " + data + "/heif/av1_metadata.avif");
    // The AVIF's EXIF item must appear in the same fields as a JPEG's would.
    EXPECT_NE(exif.out.find("\"exif\":true"), std::string::npos) << exif.out;
    EXPECT_NE(exif.out.find("\"camera\":\"Velkaro Test Fixture Camera\""), std::string::npos)
        << exif.out;
}

// The PNG that decode writes holds exactly the pixels the library loads from the JPEG.
TEST_F(CliTest, DecodeWritesThePictureAsLoaded) {
    // decode writes the pixels loaded from the JPEG into a PNG; the test reloads both files
    // through the library and compares them.
    const std::string jpeg = std::string(VELKARO_SAMPLES_DIR) + "/astronaut.jpg";
    const fs::path png = root / "astronaut.png";
    const RunResult run = Velkaro("decode " + jpeg + " " + png.string());
    ASSERT_EQ(run.status, 0) << run.err;

    velkaro::TRadidArView fromJpeg, fromPng;
    fromJpeg.IO().LoadFromFile(jpeg);
    fromPng.IO().LoadFromFile(png.string());
    // Aborting set here would mean that the PNG failed to load.
    ASSERT_FALSE(fromPng.IO().Aborting);
    velkaro::TIEBitmap& a = *fromJpeg.IEBitmap();
    velkaro::TIEBitmap& b = *fromPng.IEBitmap();
    ASSERT_EQ(a.Width(), b.Width());
    ASSERT_EQ(a.Height(), b.Height());
    // Both bitmaps must be 24-bit RGB, three bytes per pixel, so a row is Width × 3 bytes and the
    // rows can be compared byte for byte.
    ASSERT_EQ(a.PixelFormat(), velkaro::ie24RGB);
    ASSERT_EQ(b.PixelFormat(), velkaro::ie24RGB);
    for (int32_t y = 0; y < a.Height(); ++y) {
        const std::vector<uint8_t> rowA(a.ScanRow(y), a.ScanRow(y) + a.Width() * 3);
        ASSERT_TRUE(std::equal(rowA.begin(), rowA.end(), b.ScanRow(y))) << "row " << y;
    }
    // Without an output path, decode is a usage error with exit code 2.
    EXPECT_EQ(Velkaro("decode " + jpeg).status, 2);
}

TEST_F(CliTest, PicturesRefusedForTheirSizeAreNamedAsSuch) {
    // Writes the raw bytes in binary mode.
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(root / "in" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    };
    // 60000 × 60000 declares 3,600,000,000 pixels, above the default limit named in the message.
    // 12000 × 12000 declares 144,000,000, within the limit, but the file's data are too short for
    // it. 300 × 200 is small enough to convert.
    write("huge.png", velkaro::testing::PngDeclaring(60000, 60000));
    write("sparse.png", velkaro::testing::PngDeclaring(12000, 12000));
    write("small.png", velkaro::testing::PngDeclaring(300, 200));

    const std::string in = (root / "in").string();
    const std::string out = (root / "out").string();
    RunResult run = Velkaro("resize -j 1 " + in + " -o " + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("huge.png: refused: the picture declares 3600000000 pixels, more than "
                           "the limit of 268435456 (see --max-pixels)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("sparse.png: refused: the picture declares 144000000 pixels, more "
                           "than its file's data can hold"),
              std::string::npos)
        << run.err;
    // The summary counts both refusals together, and the run exits with 1 while small.png is still
    // written.
    EXPECT_NE(run.out.find("2 × refused for its size"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::exists(root / "out" / "small.jpg"));

    // 300 × 200 = 60,000 pixels, one above a limit of 59,999, so the small picture is refused too.
    run = Velkaro("resize -j 1 --max-pixels 59999 " + in + "/small.png -o " + out);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("declares 60000 pixels, more than the limit of 59999"),
              std::string::npos)
        << run.err;
}

TEST(TextForOutputs, NamesAreEscapedForJsonAndTheTerminal) {
    using velkaro::cli::JsonString;
    using velkaro::cli::TerminalText;
    const struct {
        std::string name, json, terminal;
    } cases[] = {
        {"plain ä.png", "\"plain ä.png\"", "plain ä.png"},
        {"new\nline\t.png", "\"new\\nline\\t.png\"", "new\\nline\\t.png"},
        {"\x1b[2J\x7f.png", "\"\\u001b[2J\x7f.png\"", "\\x1b[2J\\x7f.png"},
        {"latin\xe9\xff.png", "\"latin\\udce9\\udcff.png\"", "latin\\xe9\\xff.png"},
        {"c1\xc2\x9b.png", "\"c1\xc2\x9b.png\"", "c1\\u009b.png"},
        {"cut\xe2\x82", "\"cut\\udce2\\udc82\"", "cut\\xe2\\x82"},     // sequence broken off
        {"long\xc0\xaf", "\"long\\udcc0\\udcaf\"", "long\\xc0\\xaf"},  // overlong "/"
        {"half\xed\xa0\x80", "\"half\\udced\\udca0\\udc80\"", "half\\xed\\xa0\\x80"},  // surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonString(c.name), c.json);
        EXPECT_EQ(TerminalText(c.name), c.terminal);
    }
}

TEST_F(CliTest, HostileNamesGoThroughAndAreEscapedInEveryOutput) {
    // Names with a line break, a terminal escape, bytes that are not UTF-8, a leading dash and
    // spaces, and a path of about 4,000 bytes.
    const std::vector<std::string> names = {"new\nline.png", "\x1b[2Jclear.png", "bad\xff.png",
                                            "-dash.png", " spaced  name .png"};
    // Each name gets a copy of the same PNG.
    for (const std::string& name : names) CopySample("coffee.png", root / "in" / name);
    // Folders of 200 'd' characters are added until the path passes 3,800 bytes.
    fs::path deep = root / "in";
    while (deep.string().size() < 3800) deep /= std::string(200, 'd');
    CopySample("coffee.png", deep / "deep.png");
    ASSERT_GT((deep / "deep.png").string().size(), 3800u);

    // The input folder is single-quoted for the shell.
    const std::string quotedIn = "'" + (root / "in").string() + "'";
    RunResult run =
        Velkaro("resize -r -j 2 --kb 10 " + quotedIn + " -o " + (root / "out").string() +
                " --report " + (root / "report.jsonl").string());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The output name drops the four bytes of ".png" and adds ".jpg", keeping the rest of the name
    // as it is.
    for (const std::string& name : names)
        EXPECT_TRUE(fs::exists(root / "out" / (name.substr(0, name.size() - 4) + ".jpg"))) << name;
    // The long path is kept below the output folder too.
    EXPECT_TRUE(fs::exists(root / "out" / deep.lexically_relative(root / "in") / "deep.jpg"));
    // No raw escape byte may reach stdout; the escaped forms must appear instead.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_NE(run.out.find("new\\nline.png -> "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\\x1b[2Jclear.png -> "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("bad\\xff.png -> "), std::string::npos) << run.out;

    const std::string json = ReadText(root / "report.jsonl");
    // The five named pictures and the deep one make six report lines, so the line break in a name
    // must not split a JSON line.
    EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 6);  // one line per picture
    EXPECT_NE(json.find("new\\nline.png\""), std::string::npos);
    EXPECT_NE(json.find("\\u001b[2Jclear.png\""), std::string::npos);
    EXPECT_NE(json.find("bad\\udcff.png\""), std::string::npos);

    // A leading dash after "--" is a name; CSV quotes the line break.
    run = Velkaro("resize --report " + (root / "report.csv").string() + " -o " +
                  (root / "out2").string() + " -- " + (root / "in").string() + "/-dash.png '" +
                  (root / "in").string() + "/new\nline.png'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(root / "out2" / "-dash.jpg"));
    // The quoted source field is followed by a comma, so the whole path with its line break forms
    // one CSV field.
    EXPECT_NE(
        ReadText(root / "report.csv").find("\"" + (root / "in").string() + "/new\nline.png\","),
        std::string::npos);
}

TEST_F(CliTest, ReadOnlyOutputFolderIsReportedOnceBeforeAnyPicture) {
    // A 64k file system mounted at root/ro; MOUNT_OR_SKIP skips the test where it cannot be
    // mounted.
    velkaro::testing::SmallFileSystem disk((root / "ro").string(), "64k");
    MOUNT_OR_SKIP(disk);
    disk.MakeReadOnly();
    CopySample("coffee.png", root / "in" / "coffee.png");
    const RunResult run = Velkaro("resize " + (root / "in").string() + " -o " + disk.Path());
    EXPECT_EQ(run.status, 1);
    // The whole of stderr must be this one line, and nothing may appear on the read-only disk.
    EXPECT_EQ(run.err, "velkaro resize: cannot write into the output folder " + disk.Path() +
                           ": Read-only file system\n");
    EXPECT_TRUE(disk.Entries().empty());
}
