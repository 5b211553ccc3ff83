#include "batch_rows.h"

#include <algorithm>

#include "client/numbers.h"
#include "client/observer.h"
#include "client/reasons.h"
#include "locus/chromaticity.h"

namespace calcframe::host {

void RowWorker::Process(Chunk& chunk) {
    chunk.output.clear();
    for (const RowRecord& r : chunk.records) {
        if (r.status == RecordSplitter::Status::TooLong) {
            count_ = 0;
            Unreadable(chunk, r.line, "record longer than " + SizeText(options_.maxRecordBytes) +
                                          " (--max-record raises the limit)");
        } else if (r.status == RecordSplitter::Status::Unterminated) {
            count_ = 0;
            Unreadable(chunk, r.line, "quoted field starting on line " + std::to_string(r.quoteLine) +
                                          " is never closed");
        } else if (r.size == 0) {
            chunk.output += layout_.lineEnd;  // a blank line keeps its place
        } else {
            SplitFields(std::string_view(chunk.input).substr(r.offset, r.size), layout_.dialect.delimiter, fields_,
                        count_);
            FormatRow(chunk, r.line);
        }
    }
    chunk.rows = chunk.records.size();
    std::string().swap(chunk.input);  // the input is no longer needed while the chunk waits
    std::vector<RowRecord>().swap(chunk.records);
}

std::string_view RowWorker::Field(int column) const {
    return column >= 0 && static_cast<size_t>(column) < count_ ? std::string_view(fields_[column]) : std::string_view();
}

std::string RowWorker::ColumnName(int column) const {
    return "column " + std::to_string(column + 1) + " (" + client::Printable(client::Trimmed(layout_.names[column])) +
           ")";
}

// The input's columns the output keeps, each followed by the delimiter.
void RowWorker::WriteInputFields(Chunk& chunk) const {
    const char d = layout_.dialect.delimiter;
    for (const int column : layout_.columns.written) {
        if (static_cast<size_t>(column) < count_) AppendField(chunk.output, fields_[column], d);
        chunk.output.push_back(d);
    }
}

// A row without a result because it could not be read: its fields, empty values, status 0 and the
// reason, with the line on standard error.
void RowWorker::Unreadable(Chunk& chunk, long long line, const std::string& reason) {
    const char d = layout_.dialect.delimiter;
    WriteInputFields(chunk);
    chunk.output.append(layout_.resultNames.size() - 2, d);
    chunk.output += "0";
    chunk.output.push_back(d);
    AppendField(chunk.output, "unreadable: " + reason, d);
    chunk.output += layout_.lineEnd;
    ++chunk.tableRows;
    ++chunk.withoutResult;
    ++chunk.unreadable;
    chunk.messages += "line " + std::to_string(line) + ": " + reason + "\n";
    ++chunk.messageCount;
}

// A number from one column; false with the reason when it cannot be read.
bool RowWorker::Read(int column, double& value, std::string& reason) const {
    const std::string_view text = Field(column);
    if (client::Trimmed(text).empty()) {
        reason = "no value in " + ColumnName(column);
        return false;
    }
    if (client::ParseNumber(text, value, layout_.readComma)) return true;
    reason = ColumnName(column) + ": cannot read " + client::Excerpt(text) + " as a finite number";
    return false;
}

void RowWorker::FormatRow(Chunk& chunk, long long line) {
    const size_t width = layout_.names.size();
    // A trailing delimiter on a data row leaves one empty field too many: it is no field of the table.
    if (count_ == width + 1 && fields_[width].empty()) count_ = width;
    if (count_ > width) {
        const size_t extra = count_ - width;
        count_ = width;
        Unreadable(chunk, line,
                   std::to_string(width + extra) + " fields, the header has " + std::to_string(width) + " (the " +
                       (extra == 1 ? std::string("extra field is") : std::to_string(extra) + " extra fields are") +
                       " not written)");
        return;
    }
    const Columns& columns = layout_.columns;
    std::string reason;
    double x = 0.0, y = 0.0;
    Xy fromXyz{};
    bool chromaticity = true;  // false: X + Y + Z is not positive
    if (columns.FromXyz()) {
        XyzTriple t{};
        if (!Read(columns.X, t.X, reason) || !Read(columns.Y, t.Y, reason) || !Read(columns.Z, t.Z, reason)) {
            Unreadable(chunk, line, reason);
            return;
        }
        chromaticity = UsableSampleSum(ChromaticityOf(t, fromXyz));
        x = fromXyz.x;
        y = fromXyz.y;
    } else if (!Read(columns.x, x, reason) || !Read(columns.y, y, reason)) {
        Unreadable(chunk, line, reason);
        return;
    }
    client::Conditions conditions = options_.conditions;
    const std::string_view observer = Field(columns.observer);
    if (!client::Trimmed(observer).empty() && !client::ParseObserver(observer, conditions.observerDegrees)) {
        Unreadable(chunk, line,
                   ColumnName(columns.observer) + ": observer " + client::Excerpt(observer) + " is neither 2 nor 10");
        return;
    }
    // A per-row observer changes the illuminant's (X, Y, Z) too, so the white is resolved again.
    const std::string_view white = client::Trimmed(Field(columns.white));
    if ((!white.empty() || conditions.observerDegrees != options_.conditions.observerDegrees) &&
        !client::ParseWhite(white.empty() ? std::string_view(options_.conditions.whiteName) : white, conditions,
                            reason, !white.empty() && layout_.dialect.decimalComma)) {
        Unreadable(chunk, line, ColumnName(columns.white >= 0 ? columns.white : columns.observer) + ": " + reason);
        return;
    }
    const char d = layout_.dialect.delimiter;
    WriteInputFields(chunk);
    if (columns.FromXyz()) {
        for (const double v : {x, y}) {
            if (chromaticity) AppendNumber(chunk.output, v);
            chunk.output.push_back(d);
        }
    }
    ++chunk.tableRows;
    if (!chromaticity) {
        chunk.output.append(3, d);
        chunk.output += "0";
        chunk.output.push_back(d);
        AppendField(chunk.output, client::ReasonText(client::Reason::SampleNoChromaticity), d);
        chunk.output += layout_.lineEnd;
        ++chunk.withoutResult;
        return;
    }
    const client::AbsoluteOutcome outcome = client::CallAbsolute(plugin_, conditions, x, y);
    if (options_.points != nullptr) {
        chunk.results.push_back(
            {x, y, outcome.status, outcome.result.wavelength, outcome.result.purity, outcome.result.sign});
    }
    if (outcome.status == kStatusSuccess) {
        for (double v : {outcome.result.wavelength, outcome.result.purity, outcome.result.sign}) {
            AppendNumber(chunk.output, v);
            chunk.output.push_back(d);
        }
    } else {
        chunk.output.append(3, d);
        ++chunk.withoutResult;
    }
    if (outcome.status < 0) chunk.output.push_back('-');
    chunk.output.push_back(static_cast<char>('0' + (outcome.status < 0 ? -outcome.status : outcome.status) % 10));
    chunk.output.push_back(d);
    const client::Explanation explanation = explainer_.Explain(conditions, WhitePlacement(conditions), x, y, outcome);
    chunk.output += ReasonField(explanation, conditions.observerDegrees);
    chunk.output += layout_.lineEnd;
}

// A number in shortest round-trip form, as a field: quoted when it holds the delimiter ("0,45" in a ','
// file with --decimal-comma), as AppendField quotes it.
void RowWorker::AppendNumber(std::string& out, double v) const {
    const size_t at = out.size();
    client::AppendShortest(out, v, layout_.dialect.decimalComma);
    if (out.find(layout_.dialect.delimiter, at) != std::string::npos) {
        out.insert(at, 1, '"');
        out.push_back('"');
    }
}

// The reason column's field for an explanation, made once per kind: a row allocates nothing for it.
const std::string& RowWorker::ReasonField(const client::Explanation& e, int observerDegrees) {
    for (const CachedReason& c : reasons_) {
        if (c.reason == e.reason && c.warnings == e.warnings && c.observerDegrees == observerDegrees) return c.field;
    }
    CachedReason made{e.reason, e.warnings, observerDegrees, {}};
    AppendField(made.field, client::TextOf(e, observerDegrees), layout_.dialect.delimiter);
    reasons_.push_back(std::move(made));
    return reasons_.back().field;
}

// The white's place against the locus outline, kept while the rows' white stays the same.
client::Placement RowWorker::WhitePlacement(const client::Conditions& c) {
    const client::Conditions& p = placedFor_;
    if (!placed_ || c.observerDegrees != p.observerDegrees || c.whiteSelect != p.whiteSelect ||
        c.white.X != p.white.X || c.white.Y != p.white.Y || c.white.Z != p.white.Z) {
        placement_ = explainer_.WhitePlacement(c);
        placedFor_.observerDegrees = c.observerDegrees;
        placedFor_.whiteSelect = c.whiteSelect;
        placedFor_.white = c.white;
        placed_ = true;
    }
    return placement_;
}

}  // namespace calcframe::host
