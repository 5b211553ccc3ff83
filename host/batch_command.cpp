// batch: the files checked against one another, then the run, the results written whole or not at
// all, and the diagram.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include "batch/pipeline.h"
#include "file_streams.h"
#include "client/numbers.h"
#include "command_line.h"
#include "diagram.h"
#include "batch/exit_codes.h"
#include "bin_option.h"
#include "input_guard.h"
#include "output_file.h"
#include "platform.h"
#include "subcommand.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// Filled in two steps: the option parser writes some fields directly, as BatchCommand::Add binds
// them, and ReadArguments sets the rest from option texts. An output that is empty or "-" means
// standard output.
struct BatchArguments {
    std::string input = "-", output;
    ColumnChoice columns;
    unsigned threads = 1;
    size_t maxRecord = kDefaultMaxRecordBytes;
    char delimiter = 0;
    long long headerLine = 0;
    int decimalComma = -1;
    DiagramFiles diagram;  // the batch diagram's files and drawing
    BinOption bins;  // --bins and --bin-guard
};

// Returns an exit status from exit_codes.h; says why on standard error.
int RunBatchCommand(const client::PluginExports& plugin, const colour::ResultExplainer& explainer,
                    const client::Conditions& conditions, BatchArguments& a) {
    BatchOptions options;
    options.conditions = conditions;
    options.threads = a.threads;
    options.maxRecordBytes = a.maxRecord;
    options.delimiter = a.delimiter;
    options.decimalComma = a.decimalComma;
    options.columns = a.columns;
    options.headerLine = a.headerLine;
    const bool toStdout = a.output.empty() || a.output == "-";
    std::string why;
    // Checked before any file is opened, so a refusal has nothing to undo.
    if (!DiagramTargetsUsable(a.diagram, toStdout, why)) {
        Say(why);
        return kExitBadInput;
    }

    InputFile input;
    // The order counts: the outputs are compared with the input that has just been opened, and all
    // three checks come before an output is opened. A refusal therefore leaves existing files as
    // they were.
    if (!OpenInput(a.input, input, why) || !OutputsSpareTheInput(input, a.output, a.diagram, why) ||
        !a.bins.SparedBy(a.output, a.diagram, why)) {
        Say(why);
        return kExitBadInput;
    }
    options.inputName = input.name;
    std::FILE* in = input.stream;
    const platform::FileIdentity& inputId = input.id;
    diagram::BatchPoints points;
    // The pointer stays null when no diagram is asked for; the same pointer decides after the run
    // whether a diagram is drawn. The points are a local of this function, so they outlive the run
    // that fills them.
    if (a.diagram.Any()) options.points = &points;
    // Only a regular file has a length to measure. For a pipe or a terminal inputBytes keeps its
    // -1, size unknown.
    if (inputId.kind == platform::FileKind::Regular) options.inputBytes = platform::BytesLeft(in);

    OutputFile output;
    DiagramOutputs diagrams;
    std::string error;
    // The diagram files are opened before the first row is read too, so a path that cannot be
    // written is reported at once and not after a long calculation.
    if (!output.Open(a.output, error) || (a.diagram.Any() && !diagrams.Open(a.diagram, error))) {
        output.Discard();
        Say(error + " (nothing was written)");
        return kExitWriteFailed;
    }
    options.outputName = output.Name();
    // From a pipe or a terminal, rows go out as they are computed, not in chunks of a thousand.
    options.streaming = inputId.kind != platform::FileKind::Regular;
    // Judged by the output alone, and so only once it is open. A file read into a pipe is handled
    // in chunks, yet each chunk is flushed; a pipe read into a file is streamed without that
    // flush.
    options.flushEachChunk = platform::IdentityOf(output.Stream()).kind != platform::FileKind::Regular;
    // The stream goes on using this buffer until it is closed, and 1 MiB is much for a stack,
    // hence static. All calls share it, so only one batch may run at a time. setvbuf has to come
    // before the first write to the stream; standard output keeps the buffer it has.
    static char buffer[1 << 20];
    if (output.Stream() != stdout) std::setvbuf(output.Stream(), buffer, _IOFBF, sizeof buffer);
    // The bar is drawn only on a terminal, and not when the rows go to a terminal as well, where
    // the two would run into each other.
    options.progress = platform::IsTerminal(stderr) && !(toStdout && platform::IsTerminal(stdout));

    FileSource source(in);
    int exit = 0;
    {
        FileSink sink(output.Stream());  // its writeback thread ends before the file is synced and closed
        exit = batch::RunBatch(plugin, explainer, source, sink, options, error);
    }
    // These statuses leave no usable output. kExitFailed is not among them: a batch in which some
    // rows have no result is still written in full, with the reasons in its rows. An empty error
    // ends the command without a message.
    if (exit == kExitBadInput || exit == kExitWriteFailed || exit == kExitPipeClosed) {
        output.Discard();
        if (!error.empty()) Say(error);
        return exit;
    }
    // Every output written and on the disk before any is put in place: all of them, or none.
    if (!output.Finish(error) ||
        (options.points != nullptr &&
         !diagrams.Write(diagram::BatchSvg(diagram::DrawingConditions(conditions), points, a.diagram.draw), error)) ||
        !output.Publish(error) || !diagrams.Publish(error)) {
        output.Discard();
        Say(error);
        return kExitWriteFailed;
    }
    // The run's own status, so kExitFailed reaches the caller even though the output is in place.
    return exit;
}

// One object goes through Add, the parsing of the command line, ReadArguments and Run, in that
// order. Add binds options to its members by reference, so it must neither move nor be destroyed
// before parsing is over. Numbers and lists are taken as text first, which lets ReadArguments word
// the errors and tell an option not given, its text empty, from one that was.
class BatchCommand : public Subcommand {
public:
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        // The default is turned into text as well, because ReadArguments reads the thread count
        // from threadsText_ whether or not the option was given. Setting only the number would
        // have no effect.
        arguments_.threads = std::clamp(batch::DefaultThreads(platform::UsableProcessors()), 1u, kMaxThreads);
        threadsText_ = std::to_string(arguments_.threads);
        CLI::App* batch = app.add_subcommand("batch", "a CSV file with x and y columns, results appended to each row");
        batch->add_option("INPUT", arguments_.input, "CSV input, - for standard input");
        batch->add_option("-o,--output", arguments_.output,
                          "CSV output, written whole or not at all (default: standard output)");
        shared.AddObserver(batch);
        shared.AddWhite(batch);
        batch->add_option(
            "--threads", threadsText_,
            "calculation threads, 1 to 256 (default: the processors this process may run on, from four on less "
            "two for reading and writing)");
        batch->add_option("--max-record", maxRecordText_, "longest record read; a longer one becomes an error row");
        batch->add_option("--delimiter", delimiterText_,
                          "comma, semicolon or tab (default: a first line sep=X, "
                          "else the header's)");
        batch->add_option("--x-column", arguments_.columns.x,
                          "the column of the chromaticity x (default: the one "
                          "named x)");
        batch->add_option("--y-column", arguments_.columns.y, "the column of the chromaticity y (default: y)");
        batch->add_option("--xyz-columns", xyzText_,
                          "read tristimulus values from these columns, as X,Y,Z "
                          "(default: X, Y and Z when there is no x and y)");
        batch->add_option("--uv-columns", uvText_,
                          "read CIE 1976 u', v' from these columns, as U,V (default: u' and v', or u_prime and "
                          "v_prime, when there is no x and y nor X, Y and Z)");
        batch->add_flag("--locus", arguments_.columns.locus,
                        "also write colorimetric_purity (%) and the locus point "
                        "locus_x, locus_y");
        batch->add_flag("--conditions", arguments_.columns.conditions,
                        "also write each row's white (white_x, "
                        "white_y) and observer");
        // Counting starts at 1, so a typed 0 is refused; 0 stays the internal sign for searching
        // for the header.
        batch
            ->add_option("--header-line", arguments_.headerLine,
                         "the header is this line (from 1); the lines above "
                         "it are copied as they are (default: the first line "
                         "that names x and y, X, Y and Z, or u' and v')")
            ->check(CLI::Range(1LL, 1000000LL));
        shared.AddDiagram(batch, "every row");
        shared.AddRegions(batch);
        batch->add_flag("--cct", arguments_.columns.cct,
                        "also write cct (K) and duv, the correlated colour temperature and Duv in CIE 1960 u, v "
                        "(empty, with cct_reason, where there is none)");
        batch->add_flag(
            "--uncertainty", arguments_.columns.uncertainty,
            "read u_x, u_y (and r_xy) and also write u_wavelength, u_purity, r_wavelength_purity, "
            "wavelength_low, wavelength_high (--coverage, 95 %) and u_method; with --region p_inside and decision, "
            "with --bins p_bin");
        batch->add_option("--coverage", coverageText_,
                          "with --uncertainty: the coverage probability of wavelength_low and wavelength_high (default "
                          "0.95)");
        batch->add_flag("--monte-carlo", arguments_.columns.monteCarlo,
                        "with --uncertainty: Monte Carlo for every row, whatever the first order says");
        arguments_.bins.Add(batch);
        // The pointer is kept so that --decimal-point can exclude this flag. The parser then
        // refuses the two together, and ReadArguments need not settle which one wins.
        auto* comma = batch->add_flag("--decimal-comma", decimalComma_,
                                      "numbers are written 0,45 (default: when the "
                                      "delimiter is not a comma)");
        batch->add_flag("--decimal-point", decimalPoint_, "numbers are written 0.45, whatever the delimiter")
            ->excludes(comma);
        batch->footer(
            "Columns: x and y (lower case), or else X, Y and Z (upper case), or else u' and v' (u_prime, v_prime,\n"
            "any case); observer (as --observer reads it) and white (a name, X Y Z or x y) optional, for that\n"
            "row. Appended: wavelength (nm, negative when complementary), purity (%), sign, status, reason\n"
            "(after x_from_XYZ, y_from_XYZ or x_from_uv, y_from_uv when computed; --locus\n"
            "adds colorimetric_purity, locus_x, locus_y after sign). status: 1 a result; 0 none\n"
            "(the reason says why: the plug-in's, or unreadable: ...). Exit status 1 when any row has no result.\n"
            "Blank lines are kept in place. The output has the input's delimiter, decimal mark, line ends and\n"
            "byte-order mark (UTF-16 is written as UTF-8), and is never the input file.");
        return batch;
    }

    // Stops at the first option that is wrong. Arguments read before it are already stored by
    // then, so Run may follow only after kExitOk.
    int ReadArguments(const SharedOptions& shared) override {
        // The thread count and record size always have a text to read, their defaults included. An
        // empty delimiter text is passed over, which leaves delimiter at 0, to be detected from
        // the input.
        if (!ReadThreads(threadsText_, arguments_.threads) || !ReadSize(maxRecordText_, arguments_.maxRecord) ||
            (!delimiterText_.empty() && !ReadDelimiter(delimiterText_, arguments_.delimiter))) {
            return kExitBadInput;
        }
        // With no text the three names stay empty, and ResolveColumns goes by the header's own
        // names.
        if (!xyzText_.empty() && !ParseXyzColumns(xyzText_, arguments_.columns.xyz)) {
            Say("--xyz-columns takes three column names, X,Y,Z, not " + client::Excerpt(xyzText_));
            return kExitBadInput;
        }
        // Both options only refine the uncertainty calculation, so without it they are refused
        // instead of being silently ignored.
        if ((!coverageText_.empty() || arguments_.columns.monteCarlo) && !arguments_.columns.uncertainty) {
            Say("--coverage and --monte-carlo go with --uncertainty");
            return kExitBadInput;
        }
        if (!coverageText_.empty()) {
            if (!ReadNumber(coverageText_, "--coverage", arguments_.columns.coverage)) return kExitBadInput;
            // Written as a negated test so that NaN, for which both comparisons are false, is
            // refused as well. The ends 0 and 1 are excluded.
            if (!(arguments_.columns.coverage > 0 && arguments_.columns.coverage < 1)) {
                Say("--coverage takes a probability between 0 and 1, not " + client::Excerpt(coverageText_));
                return kExitBadInput;
            }
        }
        if (!uvText_.empty() && !ParseUvColumns(uvText_, arguments_.columns.uv)) {
            Say("--uv-columns takes two column names, U,V, not " + client::Excerpt(uvText_));
            return kExitBadInput;
        }
        // Three states: 1 for a decimal comma, 0 for a point, and -1 when neither flag was given,
        // which leaves the choice to the input's delimiter.
        arguments_.decimalComma = decimalComma_ ? 1 : decimalPoint_ ? 0 : -1;
        arguments_.diagram = shared.diagram;
        // This must follow the copy of the whole diagram above, which would otherwise overwrite
        // the regions.
        arguments_.diagram.draw.regions = shared.RegionsToDraw();
        std::string error;
        // The comparison is of addresses: shared.observer has to point to kDefaultObserver itself,
        // and another object with equal contents would not pass.
        if (arguments_.columns.cct && shared.observer != &kDefaultObserver) {
            Say("--cct takes CIE 1931 2 degree chromaticities, as the Planckian locus is drawn in them; --observer " +
                shared.observerText + " gives other coordinates");
            return kExitBadInput;
        }
        if (!arguments_.bins.Read(error)) {
            Say(error);
            return kExitBadInput;
        }
        // The table and the guard are taken only after Read has succeeded.
        arguments_.columns.bins = arguments_.bins.Table();
        arguments_.columns.binGuard = arguments_.bins.Guard();
        // A null region means that none was asked for.
        arguments_.columns.region = shared.regionText.empty() ? nullptr : colour::FindRegion(shared.regionText);
        if (!shared.classifyText.empty())
            arguments_.columns.classify = colour::FindRegionSet(shared.classifyText)->name;
        return kExitOk;
    }

    // The observer and white reach the run through the session's conditions and not through
    // arguments_, since Add registers those two options with the shared ones.
    int Run(const Session& s) override { return RunBatchCommand(s.plugin, s.explainer, s.conditions, arguments_); }

private:
    BatchArguments arguments_;
    // "4M" is the record limit in force when the option is absent: ReadSize always parses this
    // text and overwrites the default in BatchArguments. Changing the default means changing both.
    std::string threadsText_, maxRecordText_ = "4M", delimiterText_, xyzText_, uvText_, coverageText_;
    bool decimalComma_ = false, decimalPoint_ = false;
};

}  // namespace

// The caller owns the command and has to keep it alive as long as the parser may write to the
// options bound in Add.
std::unique_ptr<Subcommand> BatchSubcommand() { return std::make_unique<BatchCommand>(); }

}  // namespace calcframe::host
