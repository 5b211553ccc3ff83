#include "batch/batch_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

#include "colour/cct.h"
#include "colour/uncertainty.h"
#include "colour/locus_points.h"
#include "client/numbers.h"
#include "colour/observer.h"
#include "client/reasons.h"
#include "colour/white_text.h"

namespace calcframe::batch {

void RowWorker::Prepare() {
    const std::vector<int>& written = layout_.columns.written;
    keepsEveryColumn_ = written.size() == layout_.names.size();
    for (size_t i = 0; keepsEveryColumn_ && i < written.size(); ++i)
        keepsEveryColumn_ = written[i] == static_cast<int>(i);
    quotedBytes_ = ByteSet(layout_.dialect.delimiter, '"', '\r', '\n');
    prepared_ = true;
}

void RowWorker::Process(Chunk& chunk) {
    if (!prepared_) Prepare();
    chunk.output.clear();
    if (chunk.speculative) {  // cut at a line end, its quotes unread: its records are found here
        RecordScanner scanner(options_.maxRecordBytes);
        scanner.SetDelimiter(layout_.dialect.delimiter);
        scanner.Restart(1);
        scanner.Scan(chunk.input, chunk.records);
        chunk.tailFrom = scanner.Ended();
        chunk.tailLine = scanner.UnfinishedLine();
    }
    TextBuffer& text = chunk.output;
    for (const RowRecord& r : chunk.records) {
        if (r.status == RecordSplitter::Status::TooLong) {
            Forget();
            Unreadable(chunk, text, r.line,
                       "record longer than " + SizeText(options_.maxRecordBytes) + options_.raiseRecordLimit);
        } else if (r.status == RecordSplitter::Status::Unterminated) {
            Forget();
            Unreadable(chunk, text, r.line,
                       "quoted field starting on line " + std::to_string(r.quoteLine) +
                           " is never closed: every line from it to the end of the input is this one row (a stray "
                           "quote?)");
        } else if (r.size == 0) {
            RowText(text, layout_.lineEnd.size()).Put(layout_.lineEnd);  // a blank line keeps its place
        } else {
            const std::string_view record = std::string_view(chunk.input).substr(r.offset, r.size);
            record_ = record;
            input_ = chunk.input;
            if (options_.plainReference) {  // fields copied one by one, then looked at as views
                size_t copied = 0;
                SplitFields(record, layout_.dialect.delimiter, copies_, copied);
                fields_.assign(copies_.begin(), copies_.begin() + static_cast<std::ptrdiff_t>(copied));
            } else {
                SplitFieldViews(record, layout_.dialect.delimiter, fields_, scratch_, quoting_, chunk.input.data());
            }
            count_ = fields_.size();
            FormatRow(chunk, text, r.line);
        }
    }
    chunk.rows = chunk.records.size();
}

std::string_view RowWorker::Field(int column) const {
    return column >= 0 && static_cast<size_t>(column) < count_ ? fields_[column] : std::string_view();
}

std::string RowWorker::ColumnName(int column) const {
    return "column " + std::to_string(column + 1) + " (" + client::Printable(client::Trimmed(layout_.names[column])) +
           ")";
}

// The input's columns the output keeps, each followed by the delimiter. When it keeps them all, in
// order, a run of unquoted fields is the record's own text, delimiters and all: copied at once.
void RowWorker::WriteInputFields(RowText& out) const {
    const char d = layout_.dialect.delimiter;
    if (!plain_ && keepsEveryColumn_) {
        const size_t width = layout_.names.size();
        for (size_t k = 0; k < width;) {
            if (k < count_ && quoting_[k] == 0) {
                size_t last = k;
                while (last + 1 < count_ && last + 1 < width && quoting_[last + 1] == 0) ++last;
                const char* const begin = fields_[k].data();
                out.Put(
                    std::string_view(begin, static_cast<size_t>(fields_[last].data() + fields_[last].size() - begin)));
                k = last + 1;
            } else {
                if (k < count_) WriteField(out, fields_[k], true);
                ++k;
            }
            out.Put(d);
        }
        return;
    }
    for (const int column : layout_.columns.written) {
        if (static_cast<size_t>(column) < count_) WriteField(out, fields_[column], plain_ || quoting_[column] != 0);
        out.Put(d);
    }
}

// A field as AppendField writes it: quoted, its quotes doubled, when it holds the delimiter, a quote or
// a line break. A field that was neither quoted nor holds a quote holds none of them: written as it is.
void RowWorker::WriteField(RowText& out, std::string_view field, bool maybeQuoted) const {
    const char d = layout_.dialect.delimiter;
    if (plain_) {  // the reference: a string of its own, through AppendField
        std::string text;
        AppendField(text, field, d);
        out.Put(text);
        return;
    }
    const char* const end = field.data() + field.size();
    if (!maybeQuoted || quotedBytes_.Find(FloorOf(field), field.data(), end) == end) {
        out.Put(field);
        return;
    }
    out.Put('"');
    for (const char c : field) {
        if (c == '"') out.Put('"');
        out.Put(c);
    }
    out.Put('"');
}

// A row without a result because it could not be read: its fields, empty values, status 0 and the
// reason, with the line on standard error.
void RowWorker::Unreadable(Chunk& chunk, TextBuffer& text, long long line, const std::string& reason) {
    const char d = layout_.dialect.delimiter;
    const std::string field = "unreadable: " + reason;
    {
        RowText out(text, InputRoom() + layout_.resultNames.size() + 2 * field.size() + 8 + layout_.lineEnd.size());
        WriteInputFields(out);
        out.Empty(d, layout_.resultNames.size() - 2);
        out.Put('0');
        out.Put(d);
        WriteField(out, field, true);
        out.Put(layout_.lineEnd);
    }
    ++chunk.tableRows;
    ++chunk.withoutResult;
    ++chunk.unreadable;
    chunk.messages += reason + "\n";
    chunk.messageLines.push_back(line);
}

// A number from one column; false with the reason when it cannot be read.
bool RowWorker::Read(int column, double& value, std::string& reason) const {
    const std::string_view text = Field(column);
    if (client::ParseNumber(text, value, layout_.readComma)) return true;
    if (client::Trimmed(text).empty()) {
        reason = "no value in " + ColumnName(column);
        return false;
    }
    reason = ColumnName(column) + ": cannot read " + client::Excerpt(text) + " as a finite number";
    return false;
}

const client::Conditions* RowWorker::RowConditions(std::string& reason) {
    const Columns& columns = layout_.columns;
    const std::string_view observer = client::Trimmed(Field(columns.observer));
    const std::string_view white = client::Trimmed(Field(columns.white));
    if (observer.empty() && white.empty()) return &options_.conditions;
    // Files name a handful of whites over and over: each pair read once.
    const auto known = std::find_if(conditions_.begin(), conditions_.end(), [&](const CachedConditions& c) {
        return c.observer == observer && c.white == white;
    });
    if (known != conditions_.end()) return &known->conditions;
    client::Conditions c = options_.conditions;
    if (!observer.empty() && (c.observer = colour::FindObserver(observer)) == nullptr) {
        reason = ColumnName(columns.observer) + ": observer " + client::Excerpt(Field(columns.observer)) +
                 " is neither " + colour::ObserverNumbers(", ", " nor ");
        return nullptr;
    }
    // A per-row observer changes the illuminant's (X, Y, Z) too, so the white is resolved again.
    if ((!white.empty() || c.observer != options_.conditions.observer) &&
        !colour::ParseWhite(white.empty() ? std::string_view(options_.conditions.whiteName) : white, c, reason,
                            !white.empty() && layout_.dialect.decimalComma)) {
        reason = ColumnName(columns.white >= 0 ? columns.white : columns.observer) + ": " + reason;
        return nullptr;
    }
    constexpr size_t kKept = 16;
    if (conditions_.size() == kKept) conditions_.erase(conditions_.begin());
    conditions_.push_back({std::string(observer), std::string(white), std::move(c)});
    return &conditions_.back().conditions;
}

// A row without a table's value: empty in every field (copied through, counted apart), or with more
// fields than the header (an unreadable row). True when the row is done.
bool RowWorker::Leftover(Chunk& chunk, TextBuffer& text, long long line) {
    const size_t width = layout_.names.size();
    // Empty fields past the header's (a trailing delimiter, a spreadsheet's empty columns) are no fields.
    while (count_ > width && client::Trimmed(fields_[count_ - 1]).empty()) --count_;
    // A row empty in every field (;;;; from a spreadsheet) is copied through, with no result and no status.
    if (std::all_of(fields_.begin(), fields_.begin() + static_cast<std::ptrdiff_t>(count_),
                    [](std::string_view f) { return client::Trimmed(f).empty(); })) {
        RowText out(text, InputRoom() + layout_.resultNames.size() + layout_.lineEnd.size());
        WriteInputFields(out);
        out.Empty(layout_.dialect.delimiter, layout_.resultNames.size() - 1);
        out.Put(layout_.lineEnd);
        ++chunk.emptyRows;
        return true;
    }
    if (count_ <= width) return false;
    const size_t extra = count_ - width;
    count_ = width;
    Unreadable(chunk, text, line,
               std::to_string(width + extra) + " fields, the header has " + std::to_string(width) + " (the " +
                   (extra == 1 ? std::string("extra field is") : std::to_string(extra) + " extra fields are") +
                   " not written)");
    return true;
}

// The row's chromaticity, read or computed from X, Y, Z or u', v' (`noChromaticity` says why there is none);
// false with the reason when a value cannot be read.
bool RowWorker::ReadSample(Xy& xy, client::Reason& noChromaticity, std::string& reason) const {
    const Columns& columns = layout_.columns;
    noChromaticity = client::Reason::None;
    if (columns.FromUv()) {
        Xy uv{};
        if (!Read(columns.u, uv.x, reason) || !Read(columns.v, uv.y, reason)) return false;
        noChromaticity = colour::UvPrimeFault(uv, xy);
        return true;
    }
    if (!columns.FromXyz()) return Read(columns.x, xy.x, reason) && Read(columns.y, xy.y, reason);
    XyzTriple t{};
    if (!Read(columns.X, t.X, reason) || !Read(columns.Y, t.Y, reason) || !Read(columns.Z, t.Z, reason)) return false;
    noChromaticity = colour::TristimulusFault(t, xy);
    return true;
}

void RowWorker::FormatRow(Chunk& chunk, TextBuffer& text, long long line) {
    if (Leftover(chunk, text, line)) return;
    std::string reason;
    Xy xy{};
    client::Reason noChromaticity = client::Reason::None;  // X + Y + Z not positive, or not finite
    const client::Conditions* conditions = nullptr;
    if (!ReadSample(xy, noChromaticity, reason) || (conditions = RowConditions(reason)) == nullptr ||
        !ReadCovariance(reason)) {
        Unreadable(chunk, text, line, reason);
        return;
    }
    ++chunk.tableRows;
    if (noChromaticity != client::Reason::None) {
        WithoutChromaticity(chunk, text, noChromaticity);
        return;
    }
    const client::AbsoluteOutcome outcome = caller_(*conditions, xy.x, xy.y);
    if (options_.points != nullptr) {
        chunk.results.push_back({xy.x, xy.y, outcome.status, outcome.result.wavelength, outcome.result.purity,
                                 outcome.result.sign, client::WhiteChromaticity(*conditions), conditions->observer});
    }
    if (outcome.status != kStatusSuccess) ++chunk.withoutResult;
    const bool regions =
        options_.columns.region != nullptr || !options_.columns.classify.empty() || options_.columns.cct;
    if (regions && conditions->observer != &kDefaultObserver) ++chunk.withoutRegion;
    WriteResult(chunk, text, *conditions, xy, outcome);
}

// A tristimulus or u', v' row that gives no chromaticity: its fields, status 0 and the reason.
void RowWorker::WithoutChromaticity(Chunk& chunk, TextBuffer& text, client::Reason why) {
    const char d = layout_.dialect.delimiter;
    const std::string reasonText = client::ReasonText(why);
    RowText out(text, InputRoom() + 2 * reasonText.size() + 16 + layout_.lineEnd.size());
    WriteInputFields(out);
    // No x_from_XYZ, y_from_XYZ (or x_from_uv, y_from_uv), no wavelength ... observer.
    out.Empty(d, layout_.resultNames.size() - 2);
    out.Put('0');
    out.Put(d);
    WriteField(out, reasonText, true);
    out.Put(layout_.lineEnd);
    ++chunk.withoutResult;
}

// The row's fields, then x_from_XYZ, y_from_XYZ or x_from_uv, y_from_uv (when computed), the result (empty fields for none),
// the locus columns and the conditions where asked, the status and the reason.
void RowWorker::WriteResult(Chunk& chunk, TextBuffer& text, const client::Conditions& conditions, const Xy& xy,
                            const client::AbsoluteOutcome& outcome) {
    const char d = layout_.dialect.delimiter;
    const colour::Explanation explanation =
        explainer_.Explain(conditions, WhitePlacement(conditions), xy.x, xy.y, outcome);
    const std::string& reasonField = ReasonField(explanation, *conditions.observer);
    // Room for 13 numbers, the status, the reason and the two texts of the regions, quoted at worst.
    RowText out(text, InputRoom() + 13 * (client::kShortestRoom + 3) + 8 + reasonField.size() + regionTextRoom_ +
                          layout_.lineEnd.size());
    WriteInputFields(out);
    if (layout_.columns.FromXyz() || layout_.columns.FromUv()) {
        WriteNumber(out, xy.x);
        out.Put(d);
        WriteNumber(out, xy.y);
        out.Put(d);
    }
    if (outcome.status == kStatusSuccess) {
        WriteNumber(out, outcome.result.wavelength);
        out.Put(d);
        WriteNumber(out, outcome.result.purity);
        out.Put(d);
        if (plain_) {
            WriteNumber(out, outcome.result.sign);
        } else {
            out.Put(outcome.result.sign < 0 ? "-1" : "1");  // a success's sign: +1 or -1, as to_chars writes them
        }
        out.Put(d);
        if (options_.columns.locus) {
            const colour::LocusPoints points = colour::LocusPointsOf(
                *conditions.observer, client::WhiteChromaticity(conditions), xy, outcome.status, outcome.result);
            for (const double v : {points.colorimetricPurity, points.locus.x, points.locus.y}) {
                WriteNumber(out, v);
                out.Put(d);
            }
        }
    } else {
        const size_t measured = 3 + (options_.columns.locus ? 3 : 0);  // wavelength, purity, sign, locus
        out.Empty(d, measured);
    }
    if (options_.columns.conditions) {  // the white and observer the row was computed under
        const Xy w = client::WhiteChromaticity(conditions);
        WriteNumber(out, w.x);
        out.Put(d);
        WriteNumber(out, w.y);
        out.Put(d);
        char degrees[16];
        out.Put({degrees,
                 static_cast<size_t>(
                     std::to_chars(degrees, degrees + sizeof degrees, conditions.observer->degrees).ptr - degrees)});
        out.Put(d);
    }
    WriteConformance(out, conditions, xy);
    WriteBin(out, xy, outcome);
    WriteUncertainty(out, conditions, xy, outcome, chunk.roughUncertainty);
    if (outcome.status < 0) out.Put('-');
    out.Put(static_cast<char>('0' + (outcome.status < 0 ? -outcome.status : outcome.status) % 10));
    out.Put(d);
    out.Put(reasonField);
    out.Put(layout_.lineEnd);
}

// bin, bin_margin and bin_edge where asked: the first bin that holds the sample, by its chromaticity, or
// by its dominant wavelength (none for a complementary one or a failure) and Y (read from a Y column).
// The row's bin (the table's, which must be there) and its Y, read from a Y column (NaN without one).
colour::BinOutcome RowWorker::BinOf(const Xy& xy, const client::AbsoluteOutcome& outcome, double& Y) const {
    const bool dominant = outcome.status == kStatusSuccess && outcome.result.sign > 0;
    Y = std::numeric_limits<double>::quiet_NaN();
    std::string unused;
    if (layout_.columns.FromXyz() && !Read(layout_.columns.Y, Y, unused)) Y = std::numeric_limits<double>::quiet_NaN();
    return colour::AssignBin(*options_.columns.bins, xy,
                             dominant ? outcome.result.wavelength : std::numeric_limits<double>::quiet_NaN(), Y,
                             std::max(options_.columns.binGuard, 0.0));
}

void RowWorker::WriteBin(RowText& out, const Xy& xy, const client::AbsoluteOutcome& outcome) const {
    if (options_.columns.bins == nullptr) return;
    const char d = layout_.dialect.delimiter;
    double Y = 0.0;
    const colour::BinOutcome b = BinOf(xy, outcome, Y);
    if (b.bin != nullptr) {
        WriteField(out, b.bin->name, true);
        out.Put(d);
        WriteNumber(out, b.margin);
        out.Put(d);
    } else {
        out.Empty(d, 2);
    }
    if (options_.columns.binGuard >= 0.0) {
        out.Put(b.nearEdge ? '1' : '0');
        out.Put(d);
    }
}

// u_x, u_y and r_xy (empty: 0) into the row's covariance; false with the reason when one is unusable.
bool RowWorker::ReadCovariance(std::string& reason) {
    if (!options_.columns.uncertainty) return true;
    const Columns& columns = layout_.columns;
    if (columns.FromXyz()) {
        double u[3] = {}, r[3] = {};  // u(X), u(Y), u(Z); r(X, Y), r(X, Z), r(Y, Z)
        XyzTriple t{};
        if (!Read(columns.X, t.X, reason) || !Read(columns.Y, t.Y, reason) || !Read(columns.Z, t.Z, reason) ||
            !Read(columns.uX, u[0], reason) || !Read(columns.uY, u[1], reason) || !Read(columns.uZ, u[2], reason)) {
            return false;
        }
        const int rc[3] = {columns.rXY, columns.rXZ, columns.rYZ};
        for (int k = 0; k < 3; ++k) {
            if (rc[k] >= 0 && !client::Trimmed(Field(rc[k])).empty() && !Read(rc[k], r[k], reason)) return false;
        }
        if (!(u[0] >= 0 && u[1] >= 0 && u[2] >= 0) ||
            std::any_of(std::begin(r), std::end(r), [](double v) { return !(v >= -1 && v <= 1); })) {
            reason =
                "u_X, u_Y and u_Z are standard uncertainties of 0 or more, r_XY, r_XZ and r_YZ correlations from -1 to "
                "1";
            return false;
        }
        covariance_ = colour::CovarianceOfXy(
            t, {u[0] * u[0], u[1] * u[1], u[2] * u[2], r[0] * u[0] * u[1], r[1] * u[0] * u[2], r[2] * u[1] * u[2]});
        return true;
    }
    double ux = 0, uy = 0, r = 0;
    if (!Read(layout_.columns.ux, ux, reason) || !Read(layout_.columns.uy, uy, reason)) return false;
    if (layout_.columns.rxy >= 0 && !client::Trimmed(Field(layout_.columns.rxy)).empty() &&
        !Read(layout_.columns.rxy, r, reason)) {
        return false;
    }
    if (!(ux >= 0 && uy >= 0 && r >= -1 && r <= 1)) {
        reason = "u_x and u_y are standard uncertainties of 0 or more, r_xy a correlation from -1 to 1";
        return false;
    }
    covariance_ = {ux * ux, uy * uy, r * ux * uy};
    return true;
}

// The result's uncertainty and, with a region, the probability inside it (docs/uncertainty.md).
void RowWorker::WriteUncertainty(RowText& out, const client::Conditions& conditions, const Xy& xy,
                                 const client::AbsoluteOutcome& outcome, size_t& roughRows) const {
    if (!options_.columns.uncertainty) return;
    const char d = layout_.dialect.delimiter;
    colour::UncertaintyOptions how;
    how.coverage = options_.columns.coverage;
    how.monteCarlo = options_.columns.monteCarlo;
    const colour::Uncertainty u = colour::PropagateXy(plugin_, conditions, xy, covariance_, how);
    if (u.ok) {
        for (const double v : {u.uWavelength, u.uPurity, u.r, u.low, u.high}) {
            WriteNumber(out, v);
            out.Put(d);
        }
        WriteField(out, u.method, true);
    } else {
        out.Empty(d, 5);
    }
    out.Put(d);
    if (options_.columns.region != nullptr) {
        if (conditions.observer == &kDefaultObserver) {
            const colour::RegionProbability p = colour::ProbabilityInside(*options_.columns.region, xy, covariance_);
            WriteNumber(out, p.pInside);
            out.Put(d);
            WriteField(out, p.decision, true);
        } else {
            out.Put(d);
        }
        out.Put(d);
    }
    if (options_.columns.bins != nullptr) {  // p_bin: the probability of the bin the row is in
        double Y = 0.0;
        const colour::BinOutcome b = BinOf(xy, outcome, Y);
        if (b.bin != nullptr) {
            WriteNumber(
                out, colour::ProbabilityInBin(plugin_, conditions, *options_.columns.bins, *b.bin, xy, Y, covariance_));
        }
        out.Put(d);
    }
    if (u.ok && !u.stable) ++roughRows;
}

size_t RowWorker::RegionTextRoom() const {
    size_t longest = 0;
    if (const colour::Region* r = options_.columns.region) {
        longest = std::max(longest, r->name.size());
        for (const colour::RegionEdge& e : r->edges) longest = std::max(longest, e.name.size());
    }
    if (!options_.columns.classify.empty()) {
        for (const colour::Region* r : colour::RegionsOfSet(options_.columns.classify))
            longest = std::max(longest, r->name.size());
    }
    if (options_.columns.bins != nullptr) {
        for (const colour::Bin& bin : options_.columns.bins->bins) longest = std::max(longest, bin.name.size());
    }
    if (options_.columns.cct) longest = std::max(longest, size_t{128});  // the reasons a CCT has none
    if (options_.columns.uncertainty) longest = std::max(longest, size_t{32});  // method, decision, 7 numbers
    return 3 * (2 * longest + 2) + 3 * (client::kShortestRoom + 3);
}

// inside, margin_xy, margin_uv, nearest_edge and region where asked: empty under another observer than
// the regions' CIE 1931 2 degree one.
void RowWorker::WriteConformance(RowText& out, const client::Conditions& conditions, const Xy& xy) const {
    const char d = layout_.dialect.delimiter;
    const bool comparable = conditions.observer == &kDefaultObserver;
    if (const colour::Region* region = options_.columns.region) {
        if (comparable) {
            const colour::Conformance c = colour::ConformanceOf(*region, xy);
            out.Put(c.inside ? '1' : '0');
            out.Put(d);
            WriteNumber(out, c.marginXy);
            out.Put(d);
            WriteNumber(out, c.marginUv);
            out.Put(d);
            WriteField(out, c.nearestEdge, true);
            out.Put(d);
        } else {
            out.Empty(d, 4);
        }
    }
    if (!options_.columns.classify.empty()) {
        const colour::Region* r = comparable ? colour::Classify(options_.columns.classify, xy) : nullptr;
        if (r != nullptr) WriteField(out, r->name, true);
        out.Put(d);
    }
    if (options_.columns.cct) {
        if (comparable) {
            const colour::Cct c = colour::CctOf(xy);
            if (c.ok) {
                WriteNumber(out, c.kelvin);
                out.Put(d);
                WriteNumber(out, c.duv);
                out.Put(d);
            } else {
                out.Empty(d, 2);
                WriteField(out, c.reason, true);
            }
        } else {
            out.Empty(d, 2);
        }
        out.Put(d);
    }
}

// A number in shortest round-trip form, as a field: quoted when it holds the delimiter ("0,45" in a ','
// file with --decimal-comma), as AppendField quotes it.
void RowWorker::WriteNumber(RowText& out, double v) const {
    const bool comma = layout_.dialect.decimalComma;
    if (plain_) {  // the reference: a string of its own, through AppendField
        WriteField(out, client::Shortest(v, comma), true);
        return;
    }
    if (!(comma && layout_.dialect.delimiter == ',')) {
        out.MoveTo(client::WriteShortest(out.At(), v, comma));
        return;
    }
    char text[client::kShortestRoom];
    const std::string_view written(text, static_cast<size_t>(client::WriteShortest(text, v, true) - text));
    const bool quoted = written.find(',') != std::string_view::npos;
    if (quoted) out.Put('"');
    out.Put(written);
    if (quoted) out.Put('"');
}

// The reason column's field for an explanation, made once per kind: a row allocates nothing for it.
const std::string& RowWorker::ReasonField(const colour::Explanation& e, const Observer& observer) {
    const auto known = std::find_if(reasons_.begin(), reasons_.end(), [&](const CachedReason& c) {
        return c.reason == e.reason && c.warnings == e.warnings && c.notes == e.notes && c.observer == &observer;
    });
    if (known != reasons_.end()) return known->field;
    CachedReason made{e.reason, e.warnings, e.notes, &observer, {}};
    AppendField(made.field, colour::TextOf(e, observer), layout_.dialect.delimiter);
    reasons_.push_back(std::move(made));
    return reasons_.back().field;
}

// The white's place against the locus outline, kept while the rows' white stays the same.
colour::Placement RowWorker::WhitePlacement(const client::Conditions& c) {
    const client::Conditions& p = placedFor_;
    if (!placed_ || c.observer != p.observer || c.whiteSelect != p.whiteSelect || c.white.X != p.white.X ||
        c.white.Y != p.white.Y || c.white.Z != p.white.Z) {
        placement_ = explainer_.WhitePlacement(c);
        placedFor_.observer = c.observer;
        placedFor_.whiteSelect = c.whiteSelect;
        placedFor_.white = c.white;
        placed_ = true;
    }
    return placement_;
}

}  // namespace calcframe::batch
