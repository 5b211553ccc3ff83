// calcframe-host: loads the plug-in by path, as the colour-data host does, and runs its calculations.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <thread>

#include "batch_command.h"
#include "calculation.h"
#include "exit_codes.h"
#include "numbers.h"
#include "output_file.h"
#include "platform.h"
#include "plugin_loader.h"
#include "single_calls.h"

namespace calcframe_host {
namespace {

// Must hold each name that Run registers: a subcommand left out here is rejected by
// UnknownSubcommand before CLI11 sees it.
constexpr const char* kSubcommands[] = {"info", "absolute", "invert", "difference", "batch"};
constexpr unsigned kMaxThreads = 256;

// The plug-in beside the program: in the same directory, or in the installed lib directory.
std::string DefaultPluginPath() {
    const std::string dir = platform::ProgramDirectory();
    for (const char* relative : {"/" CALCFRAME_PLUGIN_FILE, "/" CALCFRAME_PLUGIN_FROM_BIN}) {
        const std::string candidate = dir + relative;
        // The first regular file wins, so a plug-in in the program's own directory takes
        // precedence over the installed one.
        if (platform::IdentityOf(candidate).kind == platform::FileKind::Regular) return candidate;
    }
    // With neither present, the first path is still returned, so that the load error names a
    // concrete place to look.
    return dir + "/" CALCFRAME_PLUGIN_FILE;
}

// Levenshtein distance: the fewest insertions, deletions and replacements turning one word into
// the other, so "invrt" is 1 from "invert". One row of the table is enough, because each cell
// needs only its left, upper and upper-left neighbours.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    // Reaching the first j letters of `b` from an empty word takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // row[j] still holds the previous row's value here; it is saved before being
            // overwritten because it is the next column's upper-left neighbour.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1 : 0)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// The first word that is neither an option nor its value, when it names no subcommand: CLI11 would only
// say that it was not expected.
bool UnknownSubcommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value is skipped so that a path is not taken for a subcommand. This is the only
        // option of the program itself that takes a value; the form --plugin=PATH is one word and
        // is passed over below.
        if (arg == "--plugin") {
            ++i;
            continue;
        }
        if (!arg.empty() && arg[0] == '-') continue;
        // The search ends at the first plain word, so the subcommand's own arguments are not
        // examined.
        if (std::find(std::begin(kSubcommands), std::end(kSubcommands), arg) != std::end(kSubcommands)) return false;
        std::string_view nearest;
        size_t best = 3;  // farther than two edits is no longer a misspelling
        for (std::string_view name : kSubcommands) {
            const size_t d = EditDistance(arg, name);
            // Strictly less, so on a tie the name listed first is kept, and a distance of 3 or
            // more leaves `nearest` empty and the message lists the names instead.
            if (d < best) best = d, nearest = name;
        }
        std::string message = "unknown subcommand '" + Printable(arg) + "'";
        message += nearest.empty() ? " (info, absolute, invert, difference or batch)"
                                   : " (did you mean '" + std::string(nearest) + "'?)";
        Say(message + "; --help lists them");
        return true;
    }
    // No plain word at all, as with --help alone or no arguments: CLI11 deals with that.
    return false;
}

// Every number on the command line is read as batch fields are: finite, blanks around it aside.
bool ReadNumber(const std::string& text, const char* name, double& value) {
    if (ParseNumber(text, value)) return true;
    Say(std::string(name) + ": cannot read " + Excerpt(text) + " as a finite number");
    return false;
}

bool ReadThreads(const std::string& text, unsigned& threads) {
    unsigned long long n = 0;
    const std::string_view t = Trimmed(text);
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Parsing must consume the whole text, so "8x" fails, as do "-1" and "+4", since from_chars
    // takes no sign for an unsigned number beyond a digit string. On failure `threads` is left as
    // it was.
    if (ec == std::errc() && end == t.data() + t.size() && n >= 1 && n <= kMaxThreads) {
        threads = static_cast<unsigned>(n);
        return true;
    }
    Say("--threads takes a whole number from 1 to " + std::to_string(kMaxThreads) + ", not " + Excerpt(text, 16));
    return false;
}

// "4M", "512K", "1G" (binary multiples) or a number of bytes.
bool ReadSize(const std::string& text, size_t& bytes) {
    std::string_view t = Trimmed(text);
    unsigned long long n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Whatever follows the digits, with no blank allowed between: "4M" leaves "M", "4 M" leaves "
    // M" and is refused.
    std::string_view unit(end, static_cast<size_t>(t.data() + t.size() - end));
    unsigned shift = 0;
    if (unit == "K" || unit == "k" || unit == "KiB") shift = 10;
    if (unit == "M" || unit == "MiB") shift = 20;
    if (unit == "G" || unit == "GiB") shift = 30;
    // A shift still at 0 with text left over means an unknown unit. Lower case is accepted for "k"
    // alone, so "4m" is refused.
    const bool unitOk = unit.empty() || shift != 0;
    // The limit is shifted down before `n` is shifted up, so a huge number cannot overflow. For
    // "4M", 4 is within 1024 and gives 4194304 bytes; "2G" exceeds a limit of 1, and "512" falls
    // below the 1024-byte minimum.
    if (ec == std::errc() && unitOk && n >= 1 && n <= (1ull << 30) >> shift && (n << shift) >= 1024) {
        bytes = static_cast<size_t>(n << shift);
        return true;
    }
    Say("--max-record takes a size from 1K to 1G (for example 4M or 64M), not " + Excerpt(text, 16));
    return false;
}

bool ReadDelimiter(const std::string& text, char& delimiter) {
    // Besides a real tab character, the two characters \t are accepted, as a shell passes them on
    // when it does not interpret the escape.
    if (text == "comma" || text == ",") delimiter = ',';
    else if (text == "semicolon" || text == ";") delimiter = ';';
    else if (text == "tab" || text == "\t" || text == "\\t") delimiter = '\t';
    else {
        Say("--delimiter is comma, semicolon or tab, not " + Excerpt(text, 16));
        return false;
    }
    return true;
}

// The stream's last bytes reach the system, or the run fails: a full disk must not look like success.
int FinishStdout(int exit) {
    if (exit == kExitWriteFailed) return exit;  // already said
    // ferror also catches a write that failed earlier, which a final flush with nothing left to
    // send need not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        // errno may be 0 when the failure dates from an earlier write; EIO then stands in, so that
        // the message does not speak of success.
        Say("cannot write standard output: " + platform::ErrorText(errno != 0 ? errno : EIO));
        return kExitWriteFailed;
    }
    return exit;
}

// Arguments are checked in full before the plug-in is loaded, so a typing error is reported even
// where no plug-in can be found. CLI11 writes into the local variables through references during
// parse(), so they must be declared in this scope and not inside the blocks that register options.
int Run(int argc, char** argv) {
    platform::InstallStopHandlers();
    if (UnknownSubcommand(argc, argv)) return kExitBadInput;

    CLI::App app{"Runs the dominant-wavelength plug-in's calculations, loading it by path as the host does."};
    // Help shows each option's default as it stands when the option is added, so variables need
    // their initial values before that. Options and subcommands added later inherit this setting.
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", "calcframe-host " CALCFRAME_VERSION);
    app.allow_windows_style_options(false);  // one syntax everywhere: a /path is a path, not an option
    // Lets --plugin follow the subcommand as well as precede it. Subcommands copy the setting when
    // they are created, so it has to come first.
    app.fallthrough();
    app.require_subcommand(1);
    app.footer("Exit status: 0 success; 1 the plug-in gave no result or a batch row could not be read; 2 bad "
               "arguments, input or plug-in; 3 the output could not be written; 130, 143, 141 stopped by SIGINT, "
               "SIGTERM, SIGPIPE.");
    std::string pluginPath;
    app.add_option("--plugin", pluginPath, "the plug-in library (default: the one beside this program)");

    // Several subcommands write to the same variables. That works because exactly one subcommand
    // is accepted per run.
    int observerDegrees = 2;
    std::string whiteText = "E";
    bool json = false;
    auto addObserver = [&](CLI::App* cmd) {
        cmd->add_option("--observer", observerDegrees, "standard observer: 2 (CIE 1931) or 10 (CIE 1964)")
            ->check(CLI::IsMember({2, 10}));
    };
    auto addWhite = [&](CLI::App* cmd) {
        cmd->add_option("--white", whiteText, "white point: A, C, D50, D55, D65, D75, E, F2, F7, F11 or X,Y,Z");
    };
    auto addJson = [&](CLI::App* cmd) {
        cmd->add_flag("--json", json, "print one JSON object: the inputs, the result, units, reason or warning");
    };

    CLI::App* info = app.add_subcommand("info", "capability record, items, default parameters, version");
    addJson(info);

    // Numbers are taken as text so that ReadNumber, not CLI11, decides what is valid and words the
    // error. `absolute` fills the first two entries, `difference` all four.
    std::string xyText[4];
    std::string svgPath, pngPath;
    CLI::App* absolute = app.add_subcommand("absolute", "dominant wavelength and excitation purity of (x, y)");
    absolute->add_option("X", xyText[0], "chromaticity x")->required();
    absolute->add_option("Y", xyText[1], "chromaticity y")->required();
    addObserver(absolute);
    addWhite(absolute);
    addJson(absolute);
    absolute->add_option("--svg", svgPath, "write a chromaticity diagram of the construction to FILE");
    absolute->add_option("--png", pngPath, "render the diagram to FILE as a PNG picture");

    std::string wavelengthText, purityText;
    CLI::App* invert = app.add_subcommand("invert", "chromaticity of a signed wavelength and a purity (white E)");
    invert->add_option("WAVELENGTH", wavelengthText, "nm; negative for a complementary wavelength")->required();
    invert->add_option("PURITY", purityText, "excitation purity, %")->required();
    addObserver(invert);
    addJson(invert);

    CLI::App* difference = app.add_subcommand("difference", "results of two samples and their difference");
    difference->add_option("X1", xyText[0], "reference x")->required();
    difference->add_option("Y1", xyText[1], "reference y")->required();
    difference->add_option("X2", xyText[2], "sample x")->required();
    difference->add_option("Y2", xyText[3], "sample y")->required();
    addObserver(difference);
    addWhite(difference);
    addJson(difference);

    BatchArguments batchArgs;
    // hardware_concurrency() returns 0 when the count is unknown; the clamp turns that into one
    // thread and caps large machines at 256.
    batchArgs.threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    // These defaults go through the same readers as typed values, so "4M" must itself be a text
    // that ReadSize accepts.
    std::string threadsText = std::to_string(batchArgs.threads), maxRecordText = "4M", delimiterText;
    bool decimalComma = false, decimalPoint = false;
    CLI::App* batch = app.add_subcommand("batch", "a CSV file with x and y columns, results appended to each row");
    batch->add_option("INPUT", batchArgs.input, "CSV input, - for standard input");
    batch->add_option("-o,--output", batchArgs.output,
                      "CSV output, written whole or not at all (default: standard output)");
    addObserver(batch);
    addWhite(batch);
    batch->add_option("--threads", threadsText, "calculation threads, 1 to 256 (default: all cores)");
    batch->add_option("--max-record", maxRecordText, "longest record read; a longer one becomes an error row");
    batch->add_option("--delimiter", delimiterText, "comma, semicolon or tab (default: the header's)");
    batch->add_option("--svg", svgPath, "write a chromaticity diagram of every row to FILE");
    batch->add_option("--png", pngPath, "render the batch diagram to FILE as a PNG picture");
    auto* comma = batch->add_flag("--decimal-comma", decimalComma, "numbers are written 0,45 (default: when the "
                                                                   "delimiter is not a comma)");
    batch->add_flag("--decimal-point", decimalPoint, "numbers are written 0.45, whatever the delimiter")
        ->excludes(comma);
    batch->footer(
        "Columns: x and y, required; observer (2 or 10) and white (a name, or X Y Z) optional, for that row.\n"
        "Appended: wavelength (nm, negative when complementary), purity (%), sign, status, reason.\n"
        "status: 1 a result; 0 the plug-in gave none; error the row could not be read. reason: why, or a\n"
        "warning for a result no real colour has. Blank lines are kept in place. The output has the input's\n"
        "delimiter and decimal mark, and is never the input file.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        // CLI11 throws for --help and --version too, with code 0 after printing; those still need
        // the output flushed. Its various error codes all become the one status for bad input.
        return code == 0 ? FinishStdout(kExitOk) : kExitBadInput;
    }

    double xy[4] = {};
    const char* names[4] = {"x", "y", "x2", "y2"};
    // A dereferenced subcommand is true when it was given on the command line.
    if (*absolute || *difference) {
        // The reference pair is renamed so that an error message matches the argument as the help
        // shows it.
        if (*difference) names[0] = "x1", names[1] = "y1";
        for (int i = 0; i < (*difference ? 4 : 2); ++i) {
            if (!ReadNumber(xyText[i], names[i], xy[i])) return kExitBadInput;
        }
    }
    double wavelength = 0, purity = 0;
    if (*invert && (!ReadNumber(wavelengthText, "wavelength", wavelength) || !ReadNumber(purityText, "purity", purity))) {
        return kExitBadInput;
    }
    if (*batch) {
        // The first unreadable option ends the run, so one message is printed. An empty delimiter
        // text means none was given, and the field keeps its initial value.
        if (!ReadThreads(threadsText, batchArgs.threads) || !ReadSize(maxRecordText, batchArgs.maxRecord) ||
            (!delimiterText.empty() && !ReadDelimiter(delimiterText, batchArgs.delimiter))) {
            return kExitBadInput;
        }
        // Three states: 1 for a comma, 0 for a point, -1 when neither flag was given and the
        // delimiter decides. Both flags together were already refused by the parser.
        batchArgs.decimalComma = decimalComma ? 1 : decimalPoint ? 0 : -1;
    }

    Conditions conditions;
    conditions.observerDegrees = observerDegrees;
    std::string error;
    // The observer has to be set first, because a named white is looked up for the observer in
    // `conditions`.
    if (!ParseWhite(whiteText, conditions, error)) {
        Say(error);
        return kExitBadInput;
    }

    if (pluginPath.empty()) pluginPath = DefaultPluginPath();
    // Lives in this scope so that it outlasts the calls made through `plugin`. The explainer,
    // declared later, is destroyed before it.
    PluginLibrary library;
    PluginExports plugin;
    if (!library.Open(pluginPath, error)) {
        Say("cannot load the plug-in " + pluginPath + ": " + error);
        return kExitBadInput;
    }
    if (!library.Resolve(plugin, error)) {
        Say("the plug-in " + pluginPath + " lacks the export " + error);
        return kExitBadInput;
    }

    // Handled before the explainer is built, since `info` has no use for the two locus outlines
    // its constructor sets up from the plug-in.
    if (*info) return FinishStdout(Info(plugin, pluginPath, json));
    const ResultExplainer explainer(plugin);
    if (*absolute) {
        // Compared only when both are given: with one shared file, the second picture would
        // replace the first. The check comes before the calculation, so nothing has been written
        // when it fails.
        if (!svgPath.empty() && !pngPath.empty() && SameOutput(svgPath, pngPath)) {
            Say("--svg and --png name the same file " + svgPath);
            return kExitBadInput;
        }
        return FinishStdout(Absolute(plugin, explainer, conditions, xy[0], xy[1], json, svgPath, pngPath));
    }
    if (*invert) return FinishStdout(Invert(plugin, observerDegrees, wavelength, purity, json));
    if (*difference) return FinishStdout(Difference(plugin, explainer, conditions, xy, json));
    // Only `batch` is left here, because one subcommand is required and the other four have
    // returned. The diagram paths are copied over since their options are shared with `absolute`.
    batchArgs.svg = svgPath;
    batchArgs.png = pngPath;
    return FinishStdout(BatchCommand(plugin, explainer, conditions, batchArgs));
}

}  // namespace
}  // namespace calcframe_host

int main(int argc, char** argv) { return calcframe_host::Run(argc, argv); }
