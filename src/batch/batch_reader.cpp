#include "batch/batch_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "client/numbers.h"

namespace calcframe::batch {
namespace {

// A chunk is cut at so many rows or bytes: large enough that handing it on costs little per row, small
// enough that the window of chunks stays a few MiB.
constexpr size_t kRowsPerChunk = 2048;
constexpr size_t kBytesPerChunk = size_t{128} << 10;
constexpr size_t kReadBytes = size_t{128} << 10;  // what one read asks for

// Just past the last line end of b[0, n), b[n] readable: an LF, or a CR not followed by an LF; n when
// there is none (the chunk's worker then leaves all of it to the writer's scan).
size_t LastLineEnd(const char* b, size_t n) {
    for (size_t i = n; i-- > 0;) {
        if (b[i] == '\n' || (b[i] == '\r' && b[i + 1] != '\n')) return i + 1;
    }
    return n;
}

bool SameName(std::string_view a, std::string_view b) {
    a = client::Trimmed(a);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

}  // namespace

bool Reader::Run(ByteSource& in, std::string& error) {
    std::vector<char> block(kReadBytes);
    long n = 0;
    std::string why;
    while ((n = in.Read(block.data(), block.size(), why)) > 0) {
        if (!Feed(std::string_view(block.data(), static_cast<size_t>(n)))) break;
    }
    if (sink_.Aborted()) return true;
    if (error_.empty() && n < 0) error_ = "cannot read " + options_.inputName + ": " + why;
    return Finish(error);
}

bool Reader::Feed(std::string_view data) {
    if (!error_.empty() || sink_.Aborted()) return false;
    bytesRead_ += static_cast<long long>(data.size());
    return Take(data, false);
}

// The text of the next piece of input, decoded straight into the pending chunk (the reference decodes
// it apart and copies each record in).
bool Reader::Take(std::string_view data, bool atEnd) {
    if (options_.plainReference) {
        decoded_.clear();
        if (!(atEnd ? text_.Finish(decoded_, error_) : text_.Feed(data, decoded_, error_))) return false;
        splitter_.Feed(decoded_, *this);
        if (atEnd && error_.empty()) splitter_.Finish(*this);
    } else {
        if (!(atEnd ? text_.Finish(pending_->input, error_) : text_.Feed(data, pending_->input, error_))) return false;
        Scan(atEnd);
    }
    if (options_.streaming && error_.empty() && !pending_->records.empty()) Hand();  // rows as they come
    return error_.empty() && !sink_.Aborted();
}

// The records of the pending chunk's new bytes, in place: the lines before the header one at a time
// (the header sets the delimiter for what follows), then every row as a span of the chunk's input.
void Reader::Scan(bool atEnd) {
    std::string& input = pending_->input;
    while (error_.empty() && !headerSeen_) {
        spans_.clear();
        scanner_.Scan(input, spans_, 1);
        if (spans_.empty() && atEnd) scanner_.Finish(input, spans_);
        // An endless line before the header (/dev/zero) stops the run at the limit, not at its end; one
        // inside a quoted field waits for its end (or the input's), as the plain reference does.
        if (spans_.empty() && scanner_.Overlong() && !scanner_.InQuotes()) {
            TakeRecord({}, scanner_.UnfinishedLine(), RecordSplitter::Status::TooLong, 0,
                       RecordSplitter::LineEnd::None);
            break;
        }
        if (spans_.empty()) {
            input.erase(0, scanner_.Unfinished());  // an overlong record's bytes, dropped as they come
            scanner_.Shift(scanner_.Unfinished());
            break;
        }
        const RecordScanner::Span& r = spans_.front();
        TakeRecord(std::string_view(input).substr(r.offset, r.size), r.line, r.status, r.quoteLine, r.lineEnd);
        input.erase(0, scanner_.Unfinished());  // the lines before the header leave no bytes behind
        scanner_.Shift(scanner_.Unfinished());
    }
    if (!error_.empty() || !headerSeen_) return;
    if (speculative_) {
        CutAtLineEnds(atEnd);
        return;
    }
    if (atEnd) {
        scanner_.Finish(input, pending_->records);
    } else {
        scanner_.Scan(input, pending_->records);
    }
    if (pending_->records.empty() && scanner_.Unfinished() > 0) {
        input.erase(0, scanner_.Unfinished());  // an overlong record's bytes, dropped as they come
        scanner_.Shift(scanner_.Unfinished());
    }
    if (pending_->records.size() >= kRowsPerChunk || input.size() >= kBytesPerChunk) Hand();
}

// Cuts the pending input into chunks at line ends without reading a record or a quote: one thread
// finding every record would cap the batch. Each chunk's worker finds its records as from a record's
// start outside quotes, and the writer holds that to where the chunk before ended (CutCheck).
void Reader::CutAtLineEnds(bool atEnd) {
    while (pending_->input.size() >= kBytesPerChunk || (atEnd && !pending_->input.empty())) {
        std::string& input = pending_->input;
        const size_t end = atEnd && input.size() <= kBytesPerChunk
                               ? input.size()
                               : LastLineEnd(input.data(), std::min(input.size() - 1, kBytesPerChunk));
        std::unique_ptr<Chunk> next = sink_.Fresh();
        next->input.assign(input, end, std::string::npos);
        input.resize(end);
        pending_->speculative = true;
        pending_->firstLine = pendingLine_;
        pending_->endByte = bytesRead_;
        pendingLine_ = 0;  // the writer counts the lines of those that follow
        const bool pushed = sink_.Push(std::move(pending_));
        pending_ = std::move(next);
        if (!pushed) return;  // the run was abandoned
    }
}

bool Reader::Finish(std::string& error) {
    if (sink_.Aborted()) return true;
    if (error_.empty()) Take({}, true);
    if (error_.empty() && !headerSeen_) {
        error_ = options_.headerLine > 0
                     ? "there is no line " + std::to_string(options_.headerLine) + " (--header-line)"
                 : firstRefusal_.empty()
                     ? options_.inputName + " has no header line"
                     : "no line reads as a header (x and y columns, X, Y and Z, or u' and v'); " + firstRefusal_;
    }
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    if (!pending_->records.empty()) Hand();
    return true;
}

void Reader::OnRecord(const RecordSplitter::Record& record) {
    if (!error_.empty()) return;
    if (!headerSeen_) {
        TakeRecord(record.bytes, record.line, record.status, record.quoteLine, record.lineEnd);
        return;
    }
    Chunk& c = *pending_;
    c.records.push_back(
        {c.input.size(), record.bytes.size(), record.line, record.status, record.quoteLine, record.lineEnd});
    c.input.append(record.bytes);
    if (c.records.size() >= kRowsPerChunk || c.input.size() >= kBytesPerChunk) Hand();
}

// A record before the data: the first one's end is every output line's; then the lines before the
// header, then the header.
void Reader::TakeRecord(std::string_view bytes, long long line, RecordSplitter::Status status, long long quoteLine,
                        RecordSplitter::LineEnd lineEnd) {
    if (firstRecord_) {
        firstRecord_ = false;
        using End = RecordSplitter::LineEnd;
        layout_.lineEnd = lineEnd == End::CrLf ? "\r\n" : lineEnd == End::Cr ? "\r" : "\n";
    }
    TakePreamble({bytes, line, status, quoteLine, lineEnd});
}

void Reader::TakePreamble(const RecordSplitter::Record& record) {
    const std::string_view line = record.bytes;
    lineNumber_ = record.line;
    const long long wanted = options_.headerLine;  // 0: the first line that reads as a header
    if (record.status == RecordSplitter::Status::TooLong) {
        error_ = "line " + std::to_string(record.line) + ", before any header, is longer than " +
                 SizeText(options_.maxRecordBytes) + options_.raiseRecordLimit + LookedFor();
    } else if (record.status == RecordSplitter::Status::Unterminated) {
        error_ = "the quoted field starting on line " + std::to_string(record.quoteLine) +
                 " before the data is never closed";
    } else if (record.line == 1 && line.size() == 5 && SameName(line.substr(0, 4), "sep=") && line[4] != '"') {
        // Excel's first line: the delimiter, for this file. The output keeps it, to open the same way.
        if (options_.delimiter == 0) forcedDelimiter_ = line[4];
        SetDelimiter(options_.delimiter != 0 ? options_.delimiter : line[4]);
        preamble_.append(line).append(layout_.lineEnd);
    } else if (wanted > 0 ? record.line < wanted : line.empty() || line.front() == '#') {
        // Before the header: kept in the output as it is, not read (blank lines before a found header are
        // not part of the table).
        if (wanted > 0 || !line.empty() || metadataLines_ > 0) preamble_.append(line).append(layout_.lineEnd);
    } else if (TakeHeader(line, wanted > 0)) {
        if ((metadataLines_ > 0 || wanted > 0) && options_.messages != nullptr) {
            std::fprintf(options_.messages, "calcframe-host batch: %s\n",
                         HeaderFoundText(record.line, record.line - 1).c_str());
        }
    } else if (wanted == 0 && error_.empty()) {
        // An instrument's line above the header (Instrument: ..., Date,2026-12-01): kept, not read.
        preamble_.append(line).append(layout_.lineEnd);
        ++metadataLines_;
    }
}

// What the header search looks for, for a file that has none.
std::string Reader::LookedFor() const {
    return metadataLines_ == 0 ? ""
                               : "; no line before it reads as a header (x and y columns, or X, Y and Z; first "
                                 "refusal: " +
                                     firstRefusal_ + ")";
}

bool Reader::TakeHeader(std::string_view header, bool named) {
    if (header.find('\0') != std::string_view::npos) {
        error_ =
            "the header holds NUL bytes: the file is UTF-16 without a byte-order mark, or not text; save it "
            "as \"CSV UTF-8\"";
        return false;
    }
    CsvDialect& dialect = layout_.dialect;
    dialect.delimiter = options_.delimiter != 0 ? options_.delimiter
                        : forcedDelimiter_ != 0 ? forcedDelimiter_
                                                : DetectDelimiter(header);
    if (options_.decimalComma >= 0) {
        layout_.readComma = dialect.decimalComma = options_.decimalComma == 1;
        markKnown_ = true;
    } else {
        layout_.readComma = dialect.decimalComma = dialect.delimiter != ',';
        markKnown_ = dialect.delimiter == ',';
    }
    if (!UsableDelimiter(dialect.delimiter, error_)) return false;
    size_t count = 0;
    std::vector<std::string> names;
    SplitFields(header, dialect.delimiter, names, count);
    names.resize(count);
    // A spreadsheet's empty columns at the right (x,y,,,) are no columns.
    while (!names.empty() && client::Trimmed(names.back()).empty()) names.pop_back();
    std::string refusal;
    Columns columns;
    bool notHeader = false;
    if (!ResolveColumns(names, options_.columns, columns, refusal, &notHeader)) {
        // A line with none of the columns looked for is a line above the header, for so many lines.
        if (named || !notHeader || metadataLines_ + 1 >= kMostLinesAboveHeader) {
            error_ = refusal;
            if (!named && notHeader && metadataLines_ > 0) {
                error_ = "no line of the first " + std::to_string(kMostLinesAboveHeader) +
                         " reads as a header (x and "
                         "y columns, X, Y and Z, or u' and v'; --header-line N names it); line " +
                         std::to_string(lineNumber_) + ": " + refusal;
            }
        } else if (firstRefusal_.empty()) {
            firstRefusal_ = "line " + std::to_string(lineNumber_) + ": " + refusal;
        }
        return false;
    }
    SetDelimiter(dialect.delimiter);
    layout_.names = std::move(names);
    layout_.columns = std::move(columns);
    layout_.resultNames = ResultNames(layout_.columns, options_.columns, layout_.names);
    headerSeen_ = true;
    splitter_.SetCommentLines(false);  // a row starting with # is a row
    scanner_.SetCommentLines(false);
    Announce();
    std::unique_ptr<Chunk> chunk = sink_.Fresh();
    std::string line;
    if (text_.HadByteOrderMark()) line = "\xEF\xBB\xBF";  // UTF-8's, whichever the input had
    line += preamble_;
    headerLine_ = lineNumber_;
    outputBeforeHeader_ = line.size();
    for (const int column : layout_.columns.written) {
        AppendField(line, layout_.names[column], dialect.delimiter);
        line.push_back(dialect.delimiter);
    }
    for (size_t i = 0; i < layout_.resultNames.size(); ++i) {
        if (i > 0) line.push_back(dialect.delimiter);
        line += layout_.resultNames[i];
    }
    line += layout_.lineEnd;
    chunk->output.append(line);
    chunk->state = Chunk::State::Done;
    sink_.Push(std::move(chunk));
    return true;
}

// What the header made the batch do that a user should hear of: results computed from X, Y, Z or u', v', and an
// earlier run's result columns replaced.
void Reader::Announce() const {
    if (options_.messages == nullptr) return;
    const Columns& c = layout_.columns;
    auto name = [&](int column) { return client::Printable(client::Trimmed(layout_.names[column])); };
    if (c.FromXyz()) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: x and y computed from the columns %s, %s, %s: "
                     "x = X / (X + Y + Z), y = Y / (X + Y + Z), written as x_from_XYZ, y_from_XYZ\n",
                     name(c.X).c_str(), name(c.Y).c_str(), name(c.Z).c_str());
    }
    if (c.FromUv()) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: x and y computed from the CIE 1976 columns %s, %s: "
                     "x = 9u' / (6u' - 16v' + 12), y = 4v' / (6u' - 16v' + 12), written as x_from_uv, y_from_uv\n",
                     name(c.u).c_str(), name(c.v).c_str());
    }
    const auto listed = [&](const std::vector<int>& columns) {
        std::string list;
        for (const int column : columns) list += (list.empty() ? "" : ", ") + name(column);
        return list;
    };
    if (!c.unread.empty()) {  // the rules chose between two chromaticities: say which, and how to take the other
        const bool xyz = c.unread.size() == 3;
        const std::vector<int> read = c.FromXyz() ? std::vector<int>{c.X, c.Y, c.Z} : std::vector<int>{c.x, c.y};
        std::string option = xyz ? "--xyz-columns " : "--uv-columns ";
        for (size_t i = 0; i < c.unread.size(); ++i) option += (i > 0 ? "," : "") + name(c.unread[i]);
        std::fprintf(options_.messages,
                     "calcframe-host batch: the header has %s and %s: the chromaticity is read from %s; %s are "
                     "kept as they are, not read (%s reads them instead)\n",
                     listed(read).c_str(), listed(c.unread).c_str(), listed(read).c_str(), listed(c.unread).c_str(),
                     option.c_str());
    }
    if (!c.replaced.empty()) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: warning: the input ends with an earlier run's "
                     "results (%s): the new results replace them\n",
                     listed(c.replaced).c_str());
    }
    const std::vector<int> collided = CollidingColumns(c, layout_.names, layout_.resultNames);
    if (!collided.empty()) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: warning: the input's columns %s are kept as they "
                     "are; calcframe's results of those names are written as calcframe_... (",
                     listed(collided).c_str());
        bool first = true;
        for (const std::string& r : layout_.resultNames) {
            if (r.compare(0, 10, "calcframe_") != 0) continue;
            std::fprintf(options_.messages, "%s%s", first ? "" : ", ", r.c_str());
            first = false;
        }
        std::fprintf(options_.messages, ")\n");
    }
}

void Reader::Hand() {
    if (!markKnown_) TakeDecimalMark();
    pending_->endByte = bytesRead_;
    std::unique_ptr<Chunk> next = sink_.Fresh();
    if (!options_.plainReference) {  // the unfinished record's bytes go on with the next chunk
        const size_t cut = scanner_.Unfinished();
        next->input.assign(pending_->input, cut, std::string::npos);
        pending_->input.resize(cut);
        scanner_.Shift(cut);
    }
    sink_.Push(std::move(pending_));
    pending_ = std::move(next);
    // From a record's start outside quotes on, the input is cut at line ends alone, for the workers to
    // scan (CutAtLineEnds); with one computing thread this thread scans it, beside it.
    if (!options_.plainReference && !options_.streaming && options_.threads > 1 && !scanner_.InQuotes() &&
        !scanner_.Overlong()) {
        speculative_ = true;
        pendingLine_ = scanner_.UnfinishedLine();
    }
}

// A delimiter that numbers or the results are written with would cut the output's fields apart.
bool Reader::UsableDelimiter(char delimiter, std::string& error) const {
    if (SafeDelimiter(delimiter)) return true;
    error = "the delimiter " + client::Excerpt(std::string_view(&delimiter, 1)) +
            (forcedDelimiter_ != 0 ? " (sep=)" : "") +
            " is a character numbers or results are written with: the output could not be read back; use "
            "comma, semicolon or tab";
    return false;
}

void Reader::SetDelimiter(char delimiter) {
    splitter_.SetDelimiter(delimiter);
    scanner_.SetDelimiter(delimiter);
}

// With ';' or tab either mark is read; the output uses the one the first x or y value with a mark
// has, the decimal comma when the first chunk shows none. Decided before any worker reads the layout.
void Reader::TakeDecimalMark() {
    markKnown_ = true;
    std::vector<std::string> fields;
    size_t count = 0;
    for (const RowRecord& r : pending_->records) {
        if (r.status != RecordSplitter::Status::Complete || r.size == 0) continue;
        SplitFields(std::string_view(pending_->input).substr(r.offset, r.size), layout_.dialect.delimiter, fields,
                    count);
        const Columns& c = layout_.columns;
        for (int column : {c.x, c.y, c.X, c.Y, c.Z, c.u, c.v}) {
            if (column < 0 || static_cast<size_t>(column) >= count) continue;
            const std::string& f = fields[column];
            const bool comma = f.find(',') != std::string::npos, point = f.find('.') != std::string::npos;
            if (comma != point) {
                layout_.dialect.decimalComma = comma;
                return;
            }
        }
    }
}

}  // namespace calcframe::batch
