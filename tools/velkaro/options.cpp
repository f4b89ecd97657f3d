/*
 * Parses the arguments of `velkaro resize` into a ResizeOptions and holds the command's help text.
 * ParseResizeOptions walks the arguments once, filling the option fields and keeping the raw text
 * of each range-checked number in the *Given fields. It then checks what must be present and fills
 * in the job count. RangeNotes later pairs those *Given strings with the parsed numbers and asks
 * RangeNote for a sentence about each value outside its range, so the notes name the option as the
 * user typed it.
 */
#include "tools/velkaro/options.h"

#include <charconv>
#include <thread>

#include "library/settingranges.h"

namespace velkaro::cli {

// The defaults this text names (500, 500, 4, 50) match ResizeOptions' initial values. The parser
// itself checks only that numbers are whole and that --jobs and --max-pixels are at least 1;
// ranges are worded by RangeNotes.
const char* const kResizeHelp =
    "usage: velkaro resize [options] PATH...\n"
    "\n"
    "Converts every picture named, and every picture inside named folders, into a JPEG copy\n"
    "in the output folder that fits the box and lands near the target size. The copy keeps\n"
    "the source's file name with the extension .jpg; JPEG sources keep their metadata.\n"
    "\n"
    "options:\n"
    "  -o, --output DIR   folder that receives the copies (created when missing; required;\n"
    "                     must not be the folder of a source)\n"
    "  --width N          box width in pixels, 100..2000 (default 500)\n"
    "  --height N         box height in pixels, 100..2000 (default 500)\n"
    "  --box WxH          both at once, for example --box 1000x1000\n"
    "  --sharpen N        sharpening intensity 0..20, 0 = none (default 4)\n"
    "  --kb N             target size in units of 1000 bytes, 5..500 (default 50); the\n"
    "                     quality is searched until a copy lands within 10 % of it\n"
    "  --at-most          take the target as a ceiling: the highest quality whose copy is not\n"
    "                     larger; a picture over it even at the lowest quality is not written\n"
    "  --shrink-to-fit    make the box smaller until the copy fits (implies --at-most)\n"
    "  --no-enlarge       keep pictures smaller than the box at their size (still encoded to\n"
    "                     the target); by default they are enlarged until they touch the box\n"
    "  --fast             decode large JPEGs already shrunk (to 1/2, 1/4 or 1/8, keeping at\n"
    "                     least twice the copy's size) before fitting them: several times\n"
    "                     faster on camera photos; the copy's pixels differ slightly from\n"
    "                     the default's (other formats are read as usual)\n"
    "  --strict           do not write pictures that load with warnings (a file that ends\n"
    "                     early, damaged data passed over): they count as failed\n"
    "  -r, --recursive    also convert the pictures in subfolders of named folders; each copy\n"
    "                     goes into the same subfolder below the output folder\n"
    "  --flat             put every copy straight into the output folder\n"
    "  --skip-existing    leave pictures whose copy is there already, to resume a stopped run\n"
    "                     (copies are written whole or not at all)\n"
    "  -j, --jobs N       pictures converted at once (default: one per processor core)\n"
    "  --max-pixels N     refuse pictures that declare more pixels than N\n"
    "                     (default 268435456, that is 2^28)\n"
    "  --report FILE      write one record per picture, with its warnings; FILE.csv gives\n"
    "                     CSV, FILE.jsonl (or .json) gives JSON Lines\n"
    "  --by-extension     read each picture as the format its extension names, as the\n"
    "                     library's ResizeImage does (by default a picture whose content\n"
    "                     is another format, such as a PNG named .jpg, is read as that\n"
    "                     format and the output says so)\n"
    "  -q, --quiet        print only errors, warnings and the summary\n"
    "  -v, --verbose      print the qualities tried for each picture (and the shrink of\n"
    "                     --fast)\n"
    "  -h, --help         show this help\n"
    "\n"
    "A picture the reader could load only with damage (a file that ends early and is filled\n"
    "grey, a damaged part left out) is written and each warning gets a line on stderr, the\n"
    "file name first; the summary counts them as written with warnings.\n"
    "\n"
    "Values outside a range are brought into it, as the library does, and said once. Inside\n"
    "folders only files with a picture extension the library reads are taken; files named\n"
    "directly are always tried. The output folder is never searched for pictures. Two sources\n"
    "that would give the same copy are reported as a clash and the second is not converted, so\n"
    "a run never overwrites a copy it wrote itself.\n"
    "\n"
    "Ctrl-C or SIGTERM stops starting new pictures and lets those in progress finish; a\n"
    "second one cancels them too. Nothing half-written is left in the output folder.\n"
    "\n"
    "exit status: 0 every picture was written (or skipped), also with warnings; 1 some failed\n"
    "(with --strict, also those with warnings), 2 usage error,\n"
    "130 stopped by Ctrl-C (SIGINT), 143 stopped by SIGTERM\n";

namespace {

// Accepts only text that is wholly one integer of the target type. "12" passes, while "12px", "
// 12", "+12", an empty text and values too large for the type fail, since from_chars rejects a
// leading '+' and reports an overflow as an error.
template <typename Integer>
bool ParseInt(const std::string& text, Integer& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Splits at the first x or X: "1000x800" and "1000X800" give 1000 and 800, while "1000" alone or
// "x800" fail. Width can already be written when the height then fails, but the caller rejects the
// whole parse in that case.
bool ParseBox(const std::string& text, int32_t& width, int32_t& height) {
    const auto x = text.find_first_of("xX");
    return x != std::string::npos && ParseInt(text.substr(0, x), width) &&
           ParseInt(text.substr(x + 1), height);
}

}  // namespace

std::optional<ResizeOptions> ParseResizeOptions(const std::vector<std::string>& args,
                                                std::string& error) {
    ResizeOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Options that take a value accept it as the next argument or after "=".
        std::string name = arg, inlineValue;
        bool hasInline = false;
        if (arg.rfind("--", 0) == 0) {
            const auto eq = arg.find('=');
            if (eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        // Takes the inline value if there is one; otherwise it consumes the next argument by
        // advancing i, so the loop does not see that argument again. At the end of the list it
        // sets the error instead. An empty inline value such as "--output=" is accepted here and
        // caught later as a missing output folder.
        auto value = [&](std::string& out) {
            if (hasInline) {
                out = inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Set only by the number lambda and read straight after it by the branch that called it;
        // options without a number leave it empty.
        std::string given;  // the option as typed, for a note about its range
        // Generic so one body serves both the int32_t fields and the int64_t maxPixels. A failed
        // parse returns false with the error filled, and each caller then returns nullopt.
        auto number = [&](auto& out) {
            std::string text;
            if (!value(text)) return false;
            if (!ParseInt(text, out)) {
                error = "option " + name + " needs a whole number, not \"" + text + "\"";
                return false;
            }
            // Written the same way whether the user typed "--kb=2000" or "--kb 2000", e.g. "--kb
            // 2000".
            given = name + " " + text;
            return true;
        };

        if (name == "-o" || name == "--output") {
            if (!value(options.outputFolder)) return std::nullopt;
        } else if (name == "--width") {
            // Repeated size options overwrite each other, so the last --width or --box given wins,
            // together with its Given text.
            if (!number(options.width)) return std::nullopt;
            options.widthGiven = given;
        } else if (name == "--height") {
            if (!number(options.height)) return std::nullopt;
            options.heightGiven = given;
        } else if (name == "--box") {
            std::string text;
            if (!value(text)) return std::nullopt;
            if (!ParseBox(text, options.width, options.height)) {
                error =
                    "option --box needs WIDTHxHEIGHT, for example 1000x1000, not \"" + text + "\"";
                return std::nullopt;
            }
            // Both Given strings get the same text, so a note about either side names "--box
            // 5000x800" as typed.
            options.widthGiven = options.heightGiven = "--box " + text;
        } else if (name == "--sharpen") {
            if (!number(options.sharpen)) return std::nullopt;
            options.sharpenGiven = given;
        } else if (name == "--kb") {
            if (!number(options.kb)) return std::nullopt;
            options.kbGiven = given;
        } else if (name == "--at-most") {
            options.atMost = true;
        } else if (name == "--shrink-to-fit") {
            // There is no option to switch atMost off again, so --shrink-to-fit always leaves the
            // target as a ceiling.
            options.atMost = options.shrinkToFit = true;
        } else if (name == "--fast") {
            options.fast = true;
        } else if (name == "--no-enlarge") {
            options.enlarge = false;
        } else if (name == "--strict") {
            options.strict = true;
        } else if (name == "--flat") {
            options.flat = true;
        } else if (name == "--skip-existing") {
            options.skipExisting = true;
        } else if (name == "-j" || name == "--jobs") {
            // Parsed into a local so that 0 or a negative count never reaches options.jobs, where
            // 0 stands for one job per core.
            int32_t jobs = 0;
            if (!number(jobs)) return std::nullopt;
            if (jobs < 1) {
                error = "option " + name + " needs at least 1";
                return std::nullopt;
            }
            options.jobs = jobs;
        } else if (name == "--max-pixels") {
            if (!number(options.maxPixels)) return std::nullopt;
            // maxPixels stays 0, the library's default ceiling, unless this option is given; an
            // explicit 0 is refused.
            if (options.maxPixels < 1) {
                error = "option --max-pixels needs at least 1";
                return std::nullopt;
            }
        } else if (name == "--report") {
            if (!value(options.reportPath)) return std::nullopt;
        } else if (name == "-r" || name == "--recursive") {
            options.recursive = true;
        } else if (name == "-q" || name == "--quiet") {
            options.quiet = true;
        } else if (name == "-v" || name == "--verbose") {
            options.verbose = true;
        } else if (name == "--by-extension") {
            options.byExtension = true;
        } else if (name == "--") {
            options.paths.insert(options.paths.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            break;
        } else if (name.size() > 1 && name[0] == '-') {
            error = "unknown option " + arg;
            return std::nullopt;
        } else {
            options.paths.push_back(arg);
        }
    }
    // These checks run after the whole loop in this order, so a call with no arguments reports the
    // missing paths first.
    if (options.paths.empty()) {
        error = "no pictures or folders named";
        return std::nullopt;
    }
    if (options.outputFolder.empty()) {
        error = "no output folder: give one with -o DIR";
        return std::nullopt;
    }
    if (options.quiet && options.verbose) {
        error = "--quiet and --verbose exclude each other";
        return std::nullopt;
    }
    // hardware_concurrency can return 0 when the core count is unknown; taking the max with 1
    // ensures at least one job.
    if (options.jobs == 0)
        options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    return options;
}

std::vector<std::string> RangeNotes(const ResizeOptions& options) {
    // Each entry refers to the options' own Given string, which stays valid for this call. The
    // fixed order of the array makes notes come out as width, height, sharpen, then kb.
    const struct {
        TSetting setting;
        int32_t value;
        const std::string& given;
    } numbers[] = {{TSetting::BoxWidth, options.width, options.widthGiven},
                   {TSetting::BoxHeight, options.height, options.heightGiven},
                   {TSetting::Sharpen, options.sharpen, options.sharpenGiven},
                   {TSetting::TargetKB, options.kb, options.kbGiven}};
    std::vector<std::string> notes;
    for (const auto& number : numbers) {
        std::string note = RangeNote(number.setting, number.value, number.given);
        // RangeNote returns an empty string for a value inside its range, and such values add no
        // note.
        if (!note.empty()) notes.push_back(std::move(note));
    }
    return notes;
}

}  // namespace velkaro::cli
