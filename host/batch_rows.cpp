#include "batch_rows.h"

#include <algorithm>

#include "client/numbers.h"
#include "client/observer.h"

namespace calcframe::host {

void RowWorker::Process(Chunk& chunk) {
    chunk.output.clear();
    for (const RowRecord& r : chunk.records) {
        if (r.status == RecordSplitter::Status::TooLong) {
            Unreadable(chunk, 0, r.line, "record longer than " + SizeText(options_.maxRecordBytes) +
                                             " (--max-record raises the limit)");
        } else if (r.status == RecordSplitter::Status::Unterminated) {
            Unreadable(chunk, 0, r.line, "quoted field starting on line " + std::to_string(r.quoteLine) +
                                             " is never closed");
        } else if (r.size == 0) {
            chunk.output.push_back('\n');  // a blank line keeps its place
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

// An error row: the fields it has (`fieldCount` of them), empty values, status error and the reason.
void RowWorker::Unreadable(Chunk& chunk, size_t fieldCount, long long line, const std::string& reason) {
    const char d = layout_.dialect.delimiter;
    const size_t width = std::max(fieldCount, layout_.names.size());
    for (size_t i = 0; i < width; ++i) {
        if (i > 0) chunk.output.push_back(d);
        if (i < fieldCount) AppendField(chunk.output, fields_[i], d);
    }
    chunk.output += std::string(4, d) + "error" + d;
    AppendField(chunk.output, reason, d);
    chunk.output.push_back('\n');
    chunk.anyError = true;
    chunk.messages += "line " + std::to_string(line) + ": " + reason + "\n";
    ++chunk.messageCount;
    ++chunk.unreadable;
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
    std::string reason;
    if (count_ > layout_.names.size()) {
        Unreadable(chunk, count_, line,
                   std::to_string(count_) + " fields, the header has " + std::to_string(layout_.names.size()));
        return;
    }
    double x = 0.0, y = 0.0;
    if (!Read(layout_.x, x, reason) || !Read(layout_.y, y, reason)) {
        Unreadable(chunk, count_, line, reason);
        return;
    }
    client::Conditions conditions = options_.conditions;
    const std::string_view observer = Field(layout_.observer);
    if (!client::Trimmed(observer).empty() && !client::ParseObserver(observer, conditions.observerDegrees)) {
        Unreadable(chunk, count_, line,
                   ColumnName(layout_.observer) + ": observer " + client::Excerpt(observer) + " is neither 2 nor 10");
        return;
    }
    // A per-row observer changes the illuminant's (X, Y, Z) too, so the white is resolved again.
    const std::string_view white = client::Trimmed(Field(layout_.white));
    if ((!white.empty() || conditions.observerDegrees != options_.conditions.observerDegrees) &&
        !client::ParseWhite(white.empty() ? std::string_view(options_.conditions.whiteName) : white, conditions,
                            reason, !white.empty() && layout_.dialect.decimalComma)) {
        Unreadable(chunk, count_, line, ColumnName(layout_.white >= 0 ? layout_.white : layout_.observer) + ": " + reason);
        return;
    }
    const client::AbsoluteOutcome outcome = client::CallAbsolute(plugin_, conditions, x, y);
    if (options_.points != nullptr) {
        chunk.results.push_back(
            {x, y, outcome.status, outcome.result.wavelength, outcome.result.purity, outcome.result.sign});
    }
    const char d = layout_.dialect.delimiter;
    for (size_t i = 0; i < layout_.names.size(); ++i) {
        if (i > 0) chunk.output.push_back(d);
        if (i < count_) AppendField(chunk.output, fields_[i], d);
    }
    chunk.output.push_back(d);
    if (outcome.status == kStatusSuccess) {
        for (double v : {outcome.result.wavelength, outcome.result.purity, outcome.result.sign}) {
            AppendField(chunk.output, client::Shortest(v, layout_.dialect.decimalComma), d);  // "0,45" in a ',' file
            chunk.output.push_back(d);
        }
    } else {
        chunk.output += std::string(3, d);
    }
    chunk.output += std::to_string(outcome.status);
    chunk.output.push_back(d);
    const client::Explanation explanation = explainer_.Explain(conditions, WhitePlacement(conditions), x, y, outcome);
    AppendField(chunk.output, client::TextOf(explanation, conditions.observerDegrees), d);
    chunk.output.push_back('\n');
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
