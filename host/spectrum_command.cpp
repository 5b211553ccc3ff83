// spectrum: measured spectra in a CSV file to tristimulus values, chromaticity, dominant wavelength
// and purity, one output row (or JSON object) per spectrum, by the method of docs/spectra.md.
#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "client/numbers.h"
#include "colour/cct.h"
#include "colour/observer.h"
#include "colour/regions.h"
#include "colour/spectrum_result.h"
#include "command_line.h"
#include "diagram.h"
#include "batch/exit_codes.h"
#include "bin_option.h"
#include "input_guard.h"
#include "output_file.h"
#include "platform.h"
#include "result_text.h"
#include "batch/batch_layout.h"
#include "spectrum_lines.h"
#include "spectrum_table.h"
#include "spectrum_uncertainty.h"
#include "subcommand.h"
#include "worker_pool.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names
namespace {

// A file is read whole unless its first lines settle how it reads; a streamed one so many rows at a time.
constexpr std::size_t kFirstLines = 256;
// The first reading's limit in bytes, beside kFirstLines: 4 << 20 is 4,194,304. A wide file holds
// a whole spectrum on each line, so a count of lines alone would say little about the memory
// taken.
constexpr std::size_t kFirstBytes = std::size_t{4} << 20;
// Goes to TakeBlock together with kBytesAtATime. With short lines, 2,500 rows left in the reader
// come as blocks of 1024, 1024 and 452.
constexpr std::size_t kRowsAtATime = 1024;
constexpr std::size_t kBytesAtATime = std::size_t{4} << 20;  // a block's text: three are held at a time

// Turns the options into a setup, the input into a table of spectra, and each spectrum into one
// row of output. Add binds the options to the members, ReadArguments checks those that need no
// file, and Run does the work, so they are called in that order. Rows are computed on the pool's
// threads but joined to the output on the calling thread in input order, which the CSV numbering,
// the JSON punctuation and the diagram's points rely on. A wide file may be streamed in blocks;
// other input is in the table before the first row is written.
class SpectrumCommand : public Subcommand {
public:
    // CLI11 keeps references to the members and to `shared` and fills them while parsing, so this
    // object has to stay where it is, alive, until the parse is over. Options held as text are
    // turned into numbers later, in ReadArguments.
    CLI::App* Add(CLI::App& app, SharedOptions& shared) override {
        CLI::App* c =
            app.add_subcommand("spectrum", "measured spectra in a CSV file to dominant wavelength and purity");
        c->add_option("INPUT", input_, "CSV of spectra, - for standard input")->required();
        c->add_option("-o,--output", output_, "CSV output, written whole or not at all (default: standard output)");
        c->add_option("--kind", kindText_, "emission (default), reflectance or transmittance");
        c->add_option("--illuminant", options_.illuminant,
                      "for reflectance and transmittance: A, C, D50, D55, D65 "
                      "(default), D75, FL1-FL12, E, or daylight D4000-D25000");
        c->add_option("--cct", cct_, "the daylight illuminant of this correlated colour temperature, K");
        c->add_option("--illuminant-file", illuminantFile_,
                      "for reflectance and transmittance: your own illuminant, "
                      "a two-column CSV (wavelength in nm, relative power)");
        c->add_flag("--percent", options_.percent, "reflectance or transmittance values are in percent");
        c->add_flag("--led", options_.led,
                    "for emission: also peak_wavelength, centroid_wavelength and fwhm (nm), as LED datasheets "
                    "give them");
        // Left empty when not given, which ReadTable takes as either layout. IsMember refuses
        // other words during the parse, so ReadTable needs to tell only three cases apart.
        c->add_option("--layout", layout_,
                      "long (wavelengths in the first column) or wide (wavelengths in the "
                      "header); default: the one the file reads as (a file that reads as both "
                      "is refused)")
            ->check(CLI::IsMember({"long", "wide"}));
        // The range starts at 1, which leaves the member's initial 0 free to mean that no line was
        // named.
        c->add_option("--header-line", headerLine_,
                      "the header is this line (from 1); the lines above it are copied "
                      "as they are (default: the first line that reads as a header)")
            ->check(CLI::Range(1LL, 1000000LL));
        // The default is put into the text before the option is bound, so ReadThreads reads a
        // default and a typed value the same way. The clamp turns a processor count of 0 into 1
        // and holds a large machine to kMaxThreads.
        threads_ = std::clamp(platform::UsableProcessors(), 1u, kMaxThreads);
        threadsText_ = std::to_string(threads_);
        c->add_option("--threads", threadsText_,
                      "calculation threads, 1 to 256 (default: the processors this process may run on)");
        shared.AddObserver(c);
        // The option itself is kept because Run needs to know whether --white was given, not just
        // its text: without it the default white depends on the kind and the illuminant.
        white_ = c->add_option("--white", shared.whiteText,
                               "the white for the dominant wavelength (default: E for emission, "
                               "the illuminant's own white otherwise): a name, X,Y,Z or x,y");
        shared.AddJson(c);
        shared.AddDiagram(c, "every spectrum");
        shared.AddRegions(c);
        c->add_flag("--cct-duv", cctDuv_,
                    "also write cct (K) and duv, the correlated colour temperature and Duv in CIE 1960 u, v (empty, "
                    "with cct_reason, where there is none; --cct K names the daylight illuminant)");
        bins_.Add(c);
        c->add_option("--u-relative", uRelativeText_,
                      "each value's relative standard uncertainty (0.01 for 1 %), uncorrelated between wavelengths: "
                      "also the uncertainty columns u_x, u_y, r_xy, u_Y, u_wavelength, ... (docs/uncertainty.md)");
        c->add_option("--u-correlated", uCorrelatedText_,
                      "a relative standard uncertainty common to all values (a scale error; it reaches Y, not x, y)");
        c->add_flag("--u-columns", uColumns_,
                    "columns named u(NAME) hold the standard uncertainties of spectrum NAME (long layout; the "
                    "values' unit, uncorrelated): also the uncertainty columns");
        c->add_option("--coverage", coverageText_, "the coverage probability of the interval (default 0.95)");
        c->add_flag("--monte-carlo", uncertainty_.result.monteCarlo, "Monte Carlo whatever the first order says");
        c->footer(
            "Output: the identifiers (wide) or the spectrum's name (long), white, X, Y, Z, x, y, wavelength\n"
            "(nm, negative when complementary), purity (%), sign, status, reason. Exit status 1 when any\n"
            "spectrum has no result. Method: docs/spectra.md.");
        return c;
    }

    // Returns kExitOk or the exit code to stop with. The kind is parsed first because the --led
    // check reads options_.kind, which keeps its initial value when --kind is absent.
    int ReadArguments(const SharedOptions& shared) override {
        if (!kindText_.empty() && !colour::ParseSpectrumKind(kindText_, options_.kind)) {
            Say("--kind is emission, reflectance or transmittance, not " + client::Excerpt(kindText_));
            return kExitBadInput;
        }
        if (options_.led && options_.kind != colour::SpectrumKind::Emission) {
            Say("--led gives the figures of an emission spectrum; a reflectance or transmittance has none");
            return kExitBadInput;
        }
        // Compares addresses, not contents: the default observer is recognised only as the object
        // kDefaultObserver itself, and an equal copy of it would be refused here.
        if (cctDuv_ && shared.observer != &kDefaultObserver) {
            Say("--cct-duv takes CIE 1931 2 degree chromaticities, as the Planckian locus is drawn in them; "
                "--observer " +
                shared.observerText + " gives other coordinates");
            return kExitBadInput;
        }
        if (!ReadThreads(threadsText_, threads_)) return kExitBadInput;
        if (std::string error; !bins_.Read(error)) {
            Say(error);
            return kExitBadInput;
        }
        return ReadUncertainty();
    }

    // --u-relative, --u-correlated, --coverage and --monte-carlo.
    int ReadUncertainty() {
        // Decided by whether text was given, not by its value: --u-relative 0 still turns the
        // uncertainty columns on, with a relative uncertainty of 0.
        uncertainty_.on = !uRelativeText_.empty() || !uCorrelatedText_.empty() || uColumns_;
        if (!uncertainty_.on) {
            // These two only shape an uncertainty that has a source. Without one they would have
            // no effect, so they are refused instead of being silently ignored.
            if (!coverageText_.empty() || uncertainty_.result.monteCarlo) {
                Say("--coverage and --monte-carlo go with --u-relative, --u-correlated or --u-columns");
                return kExitBadInput;
            }
            return kExitOk;
        }
        // An option not given skips its ReadNumber and keeps the initial value in uncertainty_.
        // The first number that does not read ends the chain.
        if ((!uRelativeText_.empty() && !ReadNumber(uRelativeText_, "--u-relative", uncertainty_.relative)) ||
            (!uCorrelatedText_.empty() && !ReadNumber(uCorrelatedText_, "--u-correlated", uncertainty_.correlated)) ||
            (!coverageText_.empty() && !ReadNumber(coverageText_, "--coverage", uncertainty_.result.coverage))) {
            return kExitBadInput;
        }
        // Written as a negated "is in range" so that NaN is refused too: NaN >= 0 is false,
        // whereas a test for < 0 would let it through.
        if (!(uncertainty_.relative >= 0 && uncertainty_.correlated >= 0)) {
            Say("--u-relative and --u-correlated take relative standard uncertainties of 0 or more (0.01 for 1 %)");
            return kExitBadInput;
        }
        // Both ends are excluded, so 0.95 passes while 0, 1 and NaN are refused.
        if (!(uncertainty_.result.coverage > 0 && uncertainty_.result.coverage < 1)) {
            Say("--coverage takes a probability between 0 and 1, not " + coverageText_);
            return kExitBadInput;
        }
        return kExitOk;
    }

    // The order matters: options and input are settled before any output is opened, so a refusal
    // up to that point leaves existing output files as they were. After that, every failure
    // discards what was written and returns before the files are put in place.
    int Run(const Session& s) override {
        const SharedOptions& o = s.options;
        options_.observer = o.observer;
        std::string error;
        // 0.0 is the member's initial value and stands for an option not given.
        if (cct_ != 0.0) {
            colour::Spectrum1nm unused{};
            // Called for its range check alone; the spectrum it fills is dropped, and the setup
            // gets the illuminant by name below.
            if (!colour::DaylightSpectrum(cct_, unused)) {
                Say("--cct is a temperature from 4000 to 25000 K, not " + client::Shortest(cct_));
                return kExitBadInput;
            }
            // --cct 6500 becomes the illuminant name D6500, which takes the place of what
            // --illuminant gave and is read by PrepareSpectra like a typed name.
            options_.illuminant = "D" + client::Shortest(cct_);
        }
        const bool toStdout = output_.empty() || output_ == "-";
        // A copy, because the session's options are const and the regions to draw are added here.
        DiagramFiles files = o.diagram;
        files.draw.regions = o.RegionsToDraw();
        if (!DiagramTargetsUsable(files, toStdout, error)) {
            Say(error);
            return kExitBadInput;
        }
        InputFile input;
        // The input is opened first so that the output paths can be compared with it; this has to
        // come before out.Open, which could otherwise touch the very file being read.
        if (!OpenInput(input_, input, error) || !OutputsSpareTheInput(input, output_, files, error) ||
            !bins_.SparedBy(output_, files, error)) {
            Say(error);
            return kExitBadInput;
        }
        colour::SpectrumSetup setup;
        // Null says that no white was asked for, and the setup then chooses its own.
        const client::Conditions* white = white_->count() > 0 ? &s.conditions : nullptr;
        // Both arms are negated, so true means failure whichever way the illuminant comes. A file
        // takes precedence over --illuminant and --cct, since PrepareWithIlluminantFile replaces
        // the name they left.
        if (!illuminantFile_.empty() ? !PrepareWithIlluminantFile(white, setup, error)
                                     : !colour::PrepareSpectra(options_, white, setup, error)) {
            Say(error);
            return kExitBadInput;
        }
        SpectrumTable table;
        LineReader reader(input);
        WorkerPool pool(threads_);
        bool streamed = false;  // the table holds the first rows; the reader has the rest
        if (!ReadTable(input, setup, reader, pool, table, streamed, error)) {
            Say(error);
            return kExitBadInput;
        }
        // One entry for each spectrum of the table, empty until a u(NAME) column fills it. Emit
        // takes an empty entry to mean that the spectrum has no measured uncertainties of its own.
        std::vector<std::vector<double>> measured(table.spectra.size());
        // ReadTable does not stream when --u-columns is given, so the table is complete here and a
        // u(NAME) column can be matched with its spectrum wherever it stands. A wide file is
        // refused after reading because its layout is known only then.
        if (uColumns_) {
            std::string said;
            if (table.wide) {
                Say("--u-columns reads columns u(NAME) of a long file; this file reads wide");
                return kExitBadInput;
            }
            if (!TakeUncertaintyColumns(table, measured, said, error)) {
                Say(error);
                return kExitBadInput;
            }
            Say(said.empty() ? "--u-columns: no column is named u(NAME): only --u-relative and --u-correlated apply"
                             : "read " + said);
        }

        OutputFile out;
        DiagramOutputs diagrams;
        if (!out.Open(output_, error) || (files.Any() && !diagrams.Open(files, error))) {
            out.Discard();
            Say(error + " (nothing was written)");
            return kExitWriteFailed;
        }
        // Shared by the first Emit and the block loop below, so the count of spectra, the first
        // JSON object and the points for the diagram carry on from block to block.
        Emitted e;
        e.stream = out.Stream();
        e.hold = toStdout;  // standard output cannot be taken back: it gets the output once all is read
        // JSON has no header. The CSV header needs the table, since the delimiter, line end and
        // identifier names come from the input.
        e.ok = o.json || e.Write(HeaderText(table, reader.ByteOrderMark(), o));
        // The rows already in the table: all of them for a file read whole, the first lines' for a
        // streamed one. `measured` can only matter here, as its columns rule out streaming.
        e.ok = e.ok && Emit(s, setup, table, measured, pool, e);
        // A file streamed: its further rows a block at a time, the output written as they are computed,
        // the next block read meanwhile.
        LineBlock block, ahead;
        // Kept outside the loop so that the rows' strings can be used again for the next block.
        std::vector<WideSlot> slots;
        // False once the reader has nothing left, and the whole loop is then skipped.
        bool more = e.ok && !reader.Done();
        if (more && !reader.TakeBlock(block, kRowsAtATime, kBytesAtATime, error)) {
            out.Discard();
            Say(error);
            return kExitBadInput;
        }
        // On entry `block` holds rows not yet computed. With blocks 1, 2 and 3: the first turn
        // computes 1 while 2 is read, the second computes 2 while 3 is read, and the third finds
        // the reader done and computes 3 alone.
        while (more) {
            // Asked before ReadAhead starts, since the reader then belongs to the reading thread
            // until next.get() returns.
            more = !reader.Done();
            std::string aheadError;
            std::future<bool> next;
            // Until next.get() the reader, `ahead` and aheadError are in use elsewhere: do not
            // touch them or return from the loop body in between. This is why a failed write is
            // only noted in e.ok and acted on after the wait.
            if (more) next = ReadAhead(reader, ahead, kRowsAtATime, kBytesAtATime, aheadError);
            if (o.json) {
                // Emit writes every spectrum in the table, so the last block's must leave it
                // before this block's rows are read in, or they would be written twice.
                table.RecycleSpectra();
                ReadWideRows(block, &pool, table);
                e.ok = Emit(s, setup, table, {}, pool, e);
            } else {
                e.ok = EmitWideRows(s, setup, block, table, pool, slots, e);
            }
            // Waits for the reading and takes its verdict. A line that cannot be read ends the run
            // as bad input, and the rows already written go with Discard.
            if (more && !next.get()) {
                out.Discard();
                Say(aheadError);
                return kExitBadInput;
            }
            // A failed write stops the loop here and is reported below, where the other output
            // failures are.
            more = more && e.ok;
            // The block read ahead becomes the current one without copying its text, and the old
            // block's storage is filled next.
            std::swap(block, ahead);
        }
        // The count comes from e.spectra because the table holds just the last block by now.
        if (streamed) SayRead(table, e.spectra, setup);
        // A single spectrum is still waiting in firstJson and is written as a plain object. With
        // several, AddRow has already written the opening bracket along with the second one, and
        // only the closing one is due.
        if (o.json && e.ok) e.ok = e.Write(e.spectra == 1 ? e.firstJson + "\n" : "]\n");
        if (e.ok && e.hold) e.ok = WriteAll(e.stream, e.held);
        // Every output written and on the disk before any is put in place: all of them, or none.
        if (!e.ok || !out.Finish(error) ||
            (files.Any() &&
             !diagrams.Write(diagram::BatchSvg(diagram::DrawingConditions(setup.conditions), e.points, files.draw),
                             error)) ||
            !out.Publish(error) || !diagrams.Publish(error)) {
            // A failed stream write sets no message of its own, so one is made from errno. It is
            // made before Discard, whose own calls could change errno.
            if (error.empty()) error = "cannot write " + out.Name() + ": " + platform::ErrorText(errno);
            out.Discard();
            Say(error);
            return kExitWriteFailed;
        }
        // Spectra without a result do not hold the output back: it is in place by now, and the
        // exit status alone tells a script that some rows are empty.
        if (!e.allResults) Say("some spectra have no result; see the reason column");
        return e.allResults ? kExitOk : kExitFailed;
    }

private:
    // The input's records as a table of spectra, and what was read said on stderr. A wide file whose first
    // lines settle its layout and its decimal mark is `streamed`: the table holds the spectra of its first
    // lines, `reader` has the rest. A long file so settled is read a block of rows at a time, else whole.
    bool ReadTable(const InputFile& input, const colour::SpectrumSetup& setup, LineReader& reader, WorkerPool& pool,
                   SpectrumTable& table, bool& streamed, std::string& error) const {
        SpectrumReading reading;
        // Either leaves the choice to the table reader, which refuses a file that reads as both.
        reading.layout = layout_.empty()     ? SpectrumLayout::Either
                         : layout_ == "wide" ? SpectrumLayout::Wide
                                             : SpectrumLayout::Long;
        reading.headerLine = headerLine_;
        reading.pool = &pool;
        std::vector<SpectrumLine> lines;
        if (!reader.Take(lines, kFirstLines, error, kFirstBytes)) return false;
        // False when the first Take reached the end of the input. A short file thus skips the
        // trial reading on the next line and is read once, as a whole, further down.
        reading.firstLines = !reader.Done();
        reading.textLeft = reader.TextLeft();
        const bool read = reading.firstLines && ReadSpectrumTable(lines, reading, table, error);
        const bool settled = reading.firstLines && table.layoutSettled;
        const bool longInBlocks = settled && !table.wide;  // its first rows taken (its refusal is the file's)
        // Once the layout is settled as long, a refusal of the first rows is final. For other
        // files it is not: the error is dropped below and the whole file is tried.
        if (longInBlocks && (!read || !ReadLongRest(reader, pool, table, error))) {
            error = input.name + ": " + error;
            return false;
        }
        // Streaming needs first lines that were read without error, a settled wide layout and no
        // u(NAME) columns to look for. If a comma was read while the dialect has no decimal comma,
        // the file is read whole, because rows already written could not be changed by what a
        // later row shows.
        streamed = read && settled && table.wide && !uColumns_ && (!table.readComma || table.dialect.decimalComma);
        if (!streamed && !longInBlocks) {
            // The trial reading leaves nothing behind. The message has to go too: Run uses the
            // same string and would otherwise show it in place of a later write failure.
            table = SpectrumTable();
            error.clear();
            // The first lines are still in `lines`, and the rest of the file joins them for one
            // reading from the top.
            if (!reader.Take(lines, SIZE_MAX, error)) return false;
            reading.firstLines = false;
            if (!ReadSpectrumTable(lines, reading, table, error)) {
                error = input.name + ": " + error;
                return false;
            }
        }
        if (!table.above.empty()) {
            Say(HeaderFoundText(table.headerLine, static_cast<long long>(table.above.size())));
        }
        // The number of spectra in a streamed file is not known yet; Run says it after the last
        // block.
        if (!streamed) SayRead(table, table.spectra.size(), setup);
        return true;
    }

    // The count is passed in because a streamed table does not hold all its spectra. A line
    // starts, for example, "read long: 3 spectra at 81 wavelengths; emission, white ".
    void SayRead(const SpectrumTable& table, std::size_t spectra, const colour::SpectrumSetup& setup) const {
        Say("read " + std::string(table.wide ? "wide" : "long") + ": " + std::to_string(spectra) +
            (spectra == 1 ? " spectrum at " : " spectra at ") + std::to_string(table.wavelengths.size()) +
            " wavelengths; " + KindText() + ", white " + client::WhiteLabel(setup.conditions));
    }

    // The output's lines above its rows: the byte-order mark, a sep= line where the input had one (a
    // spreadsheet then opens it with the same delimiter), the lines above the input's header, the header.
    std::string HeaderText(const SpectrumTable& table, bool bom, const SharedOptions& o) const {
        // The columns and the conditions for the optional ones must match CsvRow, in the same
        // order, or values end up under the wrong names. Names here are followed by the delimiter,
        // so with ; and no options the line is
        // white;X;Y;Z;x;y;wavelength;purity;sign;status;reason.
        const char d = table.dialect.delimiter;
        std::string csv = bom ? "\xEF\xBB\xBF" : "";
        if (table.sepLine) csv += std::string("sep=") + d + table.lineEnd;
        for (const std::string& line : table.above) csv += line + table.lineEnd;
        // The comma operator keeps both steps inside the loop, so each name gets its delimiter.
        for (const std::string& name : table.idNames) AppendField(csv, name, d), csv += d;
        csv += std::string("white") + d + "X" + d + "Y" + d + "Z" + d + "x" + d + "y" + d + "wavelength" + d +
               "purity" + d + "sign" + d;
        if (options_.led) csv += std::string("peak_wavelength") + d + "centroid_wavelength" + d + "fwhm" + d;
        if (!o.regionText.empty())
            csv += std::string("inside") + d + "margin_xy" + d + "margin_uv" + d + "nearest_edge" + d;
        if (!o.classifyText.empty()) csv += std::string("region") + d;
        if (cctDuv_) csv += std::string("cct") + d + "duv" + d + "cct_reason" + d;
        if (bins_.Table() != nullptr) csv += std::string("bin") + d + "bin_margin" + d;
        // A negative guard means that none was given; a guard of 0 still adds the column.
        if (bins_.Guard() >= 0.0) csv += std::string("bin_edge") + d;
        if (uncertainty_.on) csv += SpectrumUncertaintyHeader(d, !o.regionText.empty());
        csv += std::string("status") + d + "reason" + table.lineEnd;
        return csv;
    }

    // What the output has taken so far.
    struct Emitted {
        std::FILE* stream = nullptr;
        bool hold = false;  // the output kept here until the input is read: `held`
        std::string held;
        // Held text is only gathered, so this reports success and a failure of standard output
        // shows when Run writes `held` at the end.
        bool Write(std::string_view text) {
            if (!hold) return WriteAll(stream, text);
            held += text;
            return true;
        }
        bool ok = true;  // every write went through
        diagram::BatchPoints points;
        // Counts across blocks. AddRow reads it to decide the JSON punctuation, and Run to close
        // the array.
        std::size_t spectra = 0;
        bool allResults = true;
        std::string firstJson;  // one spectrum is an object, several an array: the first waits for a second
    };

    // A spectrum's result and its output: its CSV line, without its identifiers for a caller that writes
    // them itself (`ids` false), or its JSON object.
    struct Row {
        colour::SpectrumResult r;
        // Stays 0 for a spectrum that could not be computed, and takes the outcome's status
        // otherwise.
        int status = 0;
        std::string text;
    };
    void ComputeRow(const Session& s, const colour::SpectrumSetup& setup, const SpectrumTable& table,
                    const SpectrumTable::Spectrum& sp, const std::vector<double>* measured,
                    const colour::Region* region, bool ids, Row& row) const {
        // Runs on the pool's threads and writes to `row` alone, so calls with different rows need
        // no lock. A spectrum without an error must have one value for each wavelength of the
        // table, as that count is passed along with the bare pointers.
        const SharedOptions& o = s.options;
        colour::SpectrumResult& r = row.r;
        if (sp.error.empty()) {
            r = colour::ComputeSpectrum(s.plugin, options_, setup, table.wavelengths.data(), sp.values.data(),
                                        table.wavelengths.size());
        } else {
            r = colour::SpectrumResult();  // nothing of the row's last spectrum
            r.error = sp.error;
        }
        row.status = r.computed ? r.outcome.status : 0;
        // The parts are joined by "; " with none in front: an empty explanation with a warning
        // gives the warning alone, and an explanation, a warning and an LED reason give "a; b; c".
        std::string reason = r.computed ? s.explainer.Text(setup.conditions, r.xy.x, r.xy.y, r.outcome) : r.error;
        if (!r.warning.empty()) reason += (reason.empty() ? "" : "; ") + r.warning;
        if (r.computed && options_.led && !r.led.reason.empty()) {
            reason += (reason.empty() ? "" : "; ") + r.led.reason;
        }
        // Left at its defaults when uncertainty is off; CsvRow then does not look at it.
        SpectrumUncertainty u;
        if (uncertainty_.on) {
            u = UncertaintyOfSpectrum(s.plugin, options_, setup, table.wavelengths.data(), sp.values.data(),
                                      measured != nullptr ? measured->data() : nullptr, table.wavelengths.size(), r,
                                      uncertainty_, region);
        }
        if (!o.json) {
            // A named empty vector lets the conditional below yield a reference, where a temporary
            // would force a copy of the identifiers for every row.
            static const std::vector<std::string> kNoIds;
            // CsvRow appends, and a slot of EmitWideRows still holds its line from the last block.
            row.text.clear();
            CsvRow(table, ids ? sp.ids : kNoIds, setup.conditions, r, row.status, reason, o, u, row.text);
            return;
        }
        JsonObject j = JsonRow(table, sp, setup.conditions, r, row.status, reason);
        // JSON leaves out the keys of a spectrum without a colour, whereas CSV keeps its columns
        // and leaves them empty.
        if (r.computed && uncertainty_.on) AddSpectrumUncertainty(j, u, uncertainty_.result.coverage);
        if (r.computed) {
            AddConformance(j, o.regionText, o.classifyText, r.xy.x, r.xy.y);
            if (cctDuv_) AddCct(j, r.xy.x, r.xy.y);
            if (bins_.Table() != nullptr) AddBin(j, BinOf(r), bins_.Guard() >= 0.0);
        }
        row.text = j.Str();
    }

    // A computed spectrum taken into the output's text, in order: its point for the diagram, its line
    // (after `before`, its number) or its object.
    static void AddRow(const colour::SpectrumSetup& setup, const SharedOptions& o, Row& row, std::string_view before,
                       Emitted& e, std::string& text) {
        // Changes the running state in `e`, so it is called on one thread and in input order. It
        // may move the text out of `row`, which is done with afterwards.
        const colour::SpectrumResult& r = row.r;
        e.allResults = e.allResults && row.status == kStatusSuccess;
        if (r.computed) {
            e.points.Add({r.xy.x, r.xy.y, row.status, r.outcome.result.wavelength, r.outcome.result.purity,
                          r.outcome.result.sign, client::WhiteChromaticity(setup.conditions),
                          setup.conditions.observer});
        } else {
            // A spectrum without a colour is still reported to the diagram's points, not passed
            // over.
            e.points.AddUnreadable();
        }
        if (!o.json) {
            text += before;
            text += row.text;
        } else if (e.spectra == 0) {
            e.firstJson = std::move(row.text);
        } else {
            // Objects a, b and c go out as follows: a waits in firstJson, the second call adds
            // "[a, b", the third ", c", and Run ends with "]". This works across blocks because
            // the count and firstJson live in `e`.
            text += e.spectra == 1 ? "[" + e.firstJson + ", " : ", ";
            text += row.text;
        }
        // Raised last, since the branches above go by the number of spectra before this one.
        ++e.spectra;
    }

    // The table's spectra computed on the threads, each into its own slot, then written in order.
    bool Emit(const Session& s, const colour::SpectrumSetup& setup, const SpectrumTable& table,
              const std::vector<std::vector<double>>& measured, WorkerPool& pool, Emitted& e) const {
        const SharedOptions& o = s.options;
        std::vector<Row> rows(table.spectra.size());
        // Looked up once for all rows; null when no region was asked for.
        const colour::Region* region = o.regionText.empty() ? nullptr : colour::FindRegion(o.regionText);
        pool.Run(rows.size(), [&](std::size_t i) {
            // The index is checked as well, because the streamed JSON blocks pass an empty
            // `measured`.
            const bool own = i < measured.size() && !measured[i].empty();
            // Each index writes its own element of a vector that does not grow meanwhile, so the
            // threads do not meet and the rows stay in input order whichever finishes first.
            ComputeRow(s, setup, table, table.spectra[i], own ? &measured[i] : nullptr, region, true, rows[i]);
        });
        std::string text;
        for (Row& row : rows) AddRow(setup, o, row, {}, e, text);
        return e.Write(text);
    }

    // A streamed wide file's next lines as CSV in one round on the threads: each row read, computed and
    // written on the thread that takes it (where reading all, then computing all, waited twice for the
    // slowest thread). An unnamed spectrum's number, which counts the rows before it that hold one, is
    // written after, in order.
    struct WideSlot {
        // Set anew for each row of a block: a true left from the last block would write that
        // block's row again.
        bool spectrum = false;
        Row row;  // its text's room kept from block to block
    };
    bool EmitWideRows(const Session& s, const colour::SpectrumSetup& setup, const LineBlock& block,
                      SpectrumTable& table, WorkerPool& pool, std::vector<WideSlot>& slots, Emitted& e) const {
        const SharedOptions& o = s.options;
        const std::size_t rows = block.records.size();
        // Grows but does not shrink. After 1024 rows a last block of 300 uses slots 0 to 299, and
        // the loops below go by `rows` so that the other 724 old rows are not written.
        if (slots.size() < rows) slots.resize(rows);
        table.RecycleSpectra();
        std::vector<SpectrumTable::Spectrum>& spectra = table.spectra;
        // The places are made before the threads start; a push_back during the run could move the
        // vector under the references they hold.
        for (std::size_t i = 0; i < rows; ++i) spectra.push_back(table.Spare());
        const colour::Region* region = o.regionText.empty() ? nullptr : colour::FindRegion(o.regionText);
        // Without identifier columns a spectrum is named by its number, which a thread cannot know
        // while earlier rows are still being read. ComputeRow then leaves the identifiers out and
        // the loop below puts the number in front.
        const bool numbered = table.idColumns.empty();
        pool.Run(rows, [&](std::size_t i) {
            WideSlot& slot = slots[i];
            const auto [bytes, line] = block.Record(i);
            bool comma = false;  // the decimal mark is settled before a file streams
            slot.spectrum = ReadWideRow(bytes, line, table, spectra[i], comma);
            // No measured uncertainties are passed, since --u-columns keeps a file from streaming.
            if (slot.spectrum) ComputeRow(s, setup, table, spectra[i], nullptr, region, !numbered, slot.row);
        });
        std::string text, number;
        for (std::size_t i = 0; i < rows; ++i) {
            WideSlot& slot = slots[i];
            if (!slot.spectrum) continue;
            // Carries on from the table's count, so numbering does not restart with a block. If it
            // stands at 255, a line without a spectrum takes no number and the next spectrum gets
            // 256.
            ++table.numbered;
            // The delimiter belongs to the number, because the row's text begins directly with the
            // white.
            if (numbered) number = std::to_string(table.numbered) + table.dialect.delimiter;
            AddRow(setup, o, slot.row, number, e, text);
        }
        return e.Write(text);
    }

    // One spectrum's output line: its identifiers, the white, X, Y, Z, x, y, the result, status, reason.
    void CsvRow(const SpectrumTable& table, const std::vector<std::string>& ids, const client::Conditions& c,
                const colour::SpectrumResult& r, int status, const std::string& reason, const SharedOptions& o,
                const SpectrumUncertainty& u, std::string& csv) const {
        // Appends to `csv` without clearing it. A column in the header gets its field here even
        // when there is no value, so a failed spectrum has as many fields as a good one.
        const char d = table.dialect.delimiter;
        const bool comma = table.dialect.decimalComma;  // numbers written as the file writes them
        // Identifiers are followed by the delimiter; from the white on, the delimiter goes before
        // each field instead.
        for (const std::string& id : ids) AppendField(csv, id, d), csv += d;
        AppendField(csv, c.whiteName, d);
        // The delimiter is written whether or not there is a value: a spectrum without a colour
        // gives five empty fields for X, Y, Z, x and y.
        const auto number = [&](bool present, double v) {
            csv += d;
            if (present) AppendField(csv, client::Shortest(v, comma), d);
        };
        for (const double v : {r.XYZ.X, r.XYZ.Y, r.XYZ.Z, r.xy.x, r.xy.y}) number(r.computed, v);
        // A spectrum can have a colour and still no dominant wavelength. X to y then stand filled
        // while wavelength, purity and sign are empty.
        const bool ok = status == kStatusSuccess;
        number(ok, r.outcome.result.wavelength);
        number(ok, r.outcome.result.purity);
        number(ok, r.outcome.result.sign);
        if (options_.led) {
            number(r.computed && r.led.ok, r.led.peak);
            number(r.computed && r.led.ok, r.led.centroid);
            // The width has its own condition, so it can be empty beside a peak and a centroid
            // that were found.
            number(r.computed && r.led.hasFwhm, r.led.fwhm);
        }
        // The region columns, as the batch writes them: empty for a spectrum without a colour.
        if (const colour::Region* region = o.regionText.empty() ? nullptr : colour::FindRegion(o.regionText)) {
            if (r.computed) {
                const colour::Conformance k = colour::ConformanceOf(*region, r.xy);
                // The std::string makes this a joining of text; a char added to a bare literal
                // would be pointer arithmetic.
                csv += d + std::string(k.inside ? "1" : "0");
                number(true, k.marginXy);
                number(true, k.marginUv);
                csv += d;
                AppendField(csv, k.nearestEdge, d);
            } else {
                // Four delimiters are four empty fields: inside, margin_xy, margin_uv and
                // nearest_edge.
                csv += std::string(4, d);
            }
        }
        if (!o.classifyText.empty()) {
            const colour::Region* in = r.computed ? colour::Classify(o.classifyText, r.xy) : nullptr;
            csv += d;
            if (in != nullptr) AppendField(csv, in->name, d);
        }
        if (cctDuv_) {  // as the batch writes them: empty, with the reason, where there is none
            // An uncomputed spectrum leaves all three fields empty, cct_reason included; its cause
            // is in the reason column.
            const colour::Cct k = r.computed ? colour::CctOf(r.xy) : colour::Cct{};
            number(k.ok, k.kelvin);
            number(k.ok, k.duv);
            csv += d;
            if (r.computed) AppendField(csv, k.reason, d);
        }
        if (bins_.Table() != nullptr) {
            const colour::BinOutcome b = BinOf(r);
            csv += d;
            if (b.bin != nullptr) AppendField(csv, b.bin->name, d);
            number(b.bin != nullptr, b.margin);
            // Three cases: empty without a colour, 1 near an edge, 0 otherwise.
            if (bins_.Guard() >= 0.0) csv += d + std::string(r.computed ? (b.nearEdge ? "1" : "0") : "");
        }
        // Takes the same region condition as SpectrumUncertaintyHeader in HeaderText, which keeps
        // the number of columns equal.
        if (uncertainty_.on) AppendSpectrumUncertainty(csv, d, comma, u, !o.regionText.empty());
        csv += d + std::to_string(status) + d;
        AppendField(csv, reason, d);
        csv += table.lineEnd;
    }

    // One spectrum's JSON object; a name that is not UTF-8 is mended and said in its reason or warning.
    JsonObject JsonRow(const SpectrumTable& table, const SpectrumTable::Spectrum& sp, const client::Conditions& c,
                       const colour::SpectrumResult& r, int status, std::string reason) const {
        JsonObject j;
        // The identifiers pair with the table's names by position, so a spectrum may not have more
        // of them than idNames has.
        for (std::size_t k = 0; k < sp.ids.size(); ++k) j.Text(table.idNames[k], sp.ids[k]);
        j.Text("kind", kindText_.empty() ? "emission" : client::Trimmed(kindText_))
            .Text("illuminant", options_.illuminant);
        AddConditions(j, c);
        if (r.computed) {
            j.Number("X", r.XYZ.X).Number("Y", r.XYZ.Y).Number("Z", r.XYZ.Z).Number("x", r.xy.x).Number("y", r.xy.y);
        }
        j.Integer("status", status);
        const bool ok = status == kStatusSuccess;
        if (ok) {
            j.Number("wavelength", r.outcome.result.wavelength).Number("purity", r.outcome.result.purity);
            j.Number("sign", r.outcome.result.sign);
        }
        if (r.computed && options_.led && r.led.ok) {
            JsonObject led;
            led.Number("peakWavelength", r.led.peak).Number("centroidWavelength", r.led.centroid);
            if (r.led.hasFwhm) {
                led.Number("fwhm", r.led.fwhm);
            } else {
                // Written as null so that the key is there whenever the led object is, and a
                // reader can tell "no width" from "not asked for".
                led.Raw("fwhm", "null");
            }
            j.Object("led", led);
        }
        // Asked after the identifiers and conditions have gone in, as it reports on the text the
        // object has taken so far. `reason` is passed by value so that the note can be added to it
        // here.
        if (j.Replaced()) {
            reason +=
                std::string(reason.empty() ? "" : "; ") + "bytes of the input that are not UTF-8 replaced by U+FFFD";
        }
        // The same text is a warning beside a result and a reason where there is none.
        if (!reason.empty()) j.Text(ok ? "warning" : "reason", reason);
        j.Object("units", Units());
        return j;
    }

    // The spectrum's bin, by its chromaticity, or by its dominant wavelength (none for a complementary one
    // or a failure) and its Y; none for a spectrum without a colour.
    [[nodiscard]] colour::BinOutcome BinOf(const colour::SpectrumResult& r) const {
        // The callers check bins_.Table() first, since it is dereferenced below.
        if (!r.computed) return {};
        const bool dominant = r.outcome.status == kStatusSuccess && r.outcome.result.sign > 0;
        // NaN stands for "no dominant wavelength". A negative guard, meaning none given, becomes 0
        // here.
        return colour::AssignBin(*bins_.Table(), r.xy,
                                 dominant ? r.outcome.result.wavelength : std::numeric_limits<double>::quiet_NaN(),
                                 r.XYZ.Y, std::max(bins_.Guard(), 0.0));
    }

    // The user's own illuminant: a two-column file (wavelength in nm, relative power), read by the
    // spectra's own rules (header, delimiter, decimal mark), named by its file name.
    bool PrepareWithIlluminantFile(const client::Conditions* white, colour::SpectrumSetup& setup, std::string& error) {
        InputFile file;
        std::vector<SpectrumLine> lines;
        bool bom = false;
        if (!OpenInput(illuminantFile_, file, error) || !ReadLines(file, lines, bom, error)) return false;
        SpectrumTable table;
        SpectrumReading reading;
        reading.layout = SpectrumLayout::Long;
        // Three ways to fail: the file does not read, it holds more or fewer than one spectrum, or
        // its one spectrum has an error. The message below tests them in the same order, so
        // spectra[0] is reached only when it exists.
        if (!ReadSpectrumTable(lines, reading, table, error) || table.spectra.size() != 1 ||
            !table.spectra[0].error.empty()) {
            error =
                "--illuminant-file " + illuminantFile_ + ": " +
                (!error.empty()              ? error
                 : table.spectra.size() != 1 ? "a two-column file is wanted (wavelength in nm, relative power), not " +
                                                   std::to_string(table.spectra.size()) + " spectra"
                                             : table.spectra[0].error);
            return false;
        }
        // Takes both kinds of separator. In lamps/my.csv the slash is at 5 and the name is what
        // follows from 6, my.csv; a path without a separator is the name itself.
        const size_t slash = illuminantFile_.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? illuminantFile_ : illuminantFile_.substr(slash + 1);
        // Stored in the options as well, because KindText and the JSON rows take the illuminant's
        // name from there.
        options_.illuminant = name;
        return colour::PrepareSpectraWithIlluminant(options_, table.wavelengths.data(), table.spectra[0].values.data(),
                                                    table.wavelengths.size(), name, white, setup, error);
    }

    std::string KindText() const {
        switch (options_.kind) {
            case colour::SpectrumKind::Emission:
                return "emission";
            case colour::SpectrumKind::Reflectance:
                return "reflectance under " + options_.illuminant;
            case colour::SpectrumKind::Transmittance:
                return "transmittance under " + options_.illuminant;
        }
        return "";
    }

    // An empty string means that the option was not given; an empty output_ is standard output, as
    // "-" is.
    std::string input_, output_, kindText_, layout_, illuminantFile_;
    long long headerLine_ = 0;
    double cct_ = 0.0;
    bool cctDuv_ = false, uColumns_ = false;
    // Kept as typed until ReadArguments, so that an absent option differs from one given as 0 and
    // a refusal can quote the user's text.
    std::string uRelativeText_, uCorrelatedText_, coverageText_, threadsText_;
    unsigned threads_ = 1;
    SpectrumUncertaintyOptions uncertainty_;
    BinOption bins_;
    // Owned by CLI11's subcommand, not by this class. Add sets it, and Run uses it without a
    // check.
    CLI::Option* white_ = nullptr;
    // Filled partly by the parser, partly by ReadArguments (kind) and Run (observer, illuminant).
    // It must not change once rows are being computed, as the threads read it without a lock.
    colour::SpectrumOptions options_;
};

}  // namespace

// The class is local to this file, so this is how the rest of the program gets one; the caller
// owns it.
std::unique_ptr<Subcommand> SpectrumSubcommand() { return std::make_unique<SpectrumCommand>(); }

}  // namespace calcframe::host
