/*
 * Streams a CSV of samples through the plug-in and writes each row back with its results and a
 * reason appended. The calling thread runs Reader, which settles the shared Layout from the header
 * and cuts the rest into chunks of whole records. Worker threads claim chunks from the Window and
 * turn their input into output text, and one writer thread takes finished chunks from the front,
 * so rows keep the input's order. The Layout is read without a lock, so it must be final before
 * the first chunk of rows is pushed. At the end the window is closed, then the workers are joined,
 * then the writer.
 */
#include "batch.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "chunk_window.h"
#include "csv_records.h"
#include "numbers.h"
#include "output_file.h"
#include "platform.h"
#include "progress_bar.h"

namespace calcframe_host {
namespace {

// A chunk is handed on at 1024 records or once its text reaches 1 MiB, whichever comes first. The
// size is tested after a record is appended, so a chunk can exceed 1 MiB by part of its last
// record.
constexpr size_t kRowsPerChunk = 1024;
constexpr size_t kBytesPerChunk = size_t{1} << 20;
constexpr size_t kMessageLimit = 20;  // unreadable rows reported on stderr; all of them get a reason

// The header's columns and the way the file writes fields and numbers; fixed before any row is read.
struct Layout {
    // Cut to the header's exact field count, so its size is the width that short rows are padded
    // to.
    std::vector<std::string> names;
    // An index of -1 means the header has no such column. x and y are both found before any row is
    // accepted; observer and white may stay -1.
    int x = -1, y = -1, observer = -1, white = -1;
    CsvDialect dialect;      // as the output is written; its decimal mark is the one the input's numbers use
    // Stays true in a ';' or tab file even when the output turns out to use the point, so both
    // marks remain readable there.
    bool readComma = false;  // a ',' in a number field is a decimal mark
};

// Only `a` is trimmed and lowered, so `b` must be given in lower case without blanks: " X "
// matches "x".
bool SameName(std::string_view a, std::string_view b) {
    a = Trimmed(a);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

// Uses the largest unit that divides the size exactly: 1048576 gives "1 MiB", 2048 gives "2 KiB",
// 1536 gives "1536 bytes".
std::string SizeText(size_t bytes) {
    if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Parses, computes and formats every row of a chunk. One per worker thread.
class RowWorker {
public:
    // Keeps references only, so all four arguments must outlive the worker.
    RowWorker(const PluginExports& plugin, const ResultExplainer& explainer, const Layout& layout,
              const BatchOptions& options)
        : plugin_(plugin), explainer_(explainer), layout_(layout), options_(options) {}

    // Replaces the chunk's input with its output text, one output row for each record, whether it
    // could be read or not.
    void Process(Chunk& chunk) {
        chunk.output.clear();
        for (const RowRecord& r : chunk.records) {
            if (r.status == RecordSplitter::Status::TooLong) {
                // The field count is 0 because fields_ still holds an earlier record's fields,
                // which must not appear in this row.
                Unreadable(chunk, 0, r.line, "record longer than " + SizeText(options_.maxRecordBytes) +
                                                 " (--max-record raises the limit)");
            } else if (r.status == RecordSplitter::Status::Unterminated) {
                Unreadable(chunk, 0, r.line, "quoted field starting on line " + std::to_string(r.quoteLine) +
                                                 " is never closed");
            } else if (r.size == 0) {
                // It gets no delimiters and no status, and is not an error, though it counts among
                // the rows.
                chunk.output.push_back('\n');  // a blank line keeps its place
            } else {
                SplitFields(std::string_view(chunk.input).substr(r.offset, r.size), layout_.dialect.delimiter,
                            fields_, count_);
                FormatRow(chunk, r.line);
            }
        }
        // Taken before the records are released below; the writer adds it to its progress count.
        chunk.rows = chunk.records.size();
        // Swapping with an empty string gives the memory back, where clear() would normally keep
        // the capacity.
        std::string().swap(chunk.input);  // the input is no longer needed while the chunk waits
        std::vector<RowRecord>().swap(chunk.records);
    }

private:
    // A column the header lacks and a field missing from a short row both read as empty. The view
    // points into fields_ and is good only until the next record is split.
    std::string_view Field(int column) const {
        return column >= 0 && static_cast<size_t>(column) < count_ ? std::string_view(fields_[column])
                                                                  : std::string_view();
    }

    // Counts from 1 for the reader of the message: index 0 named x gives "column 1 (x)". The index
    // must be a real one, not -1.
    std::string ColumnName(int column) const {
        return "column " + std::to_string(column + 1) + " (" + Printable(Trimmed(layout_.names[column])) + ")";
    }

    // An error row: the fields it has (`fieldCount` of them), empty values, status error and the reason.
    void Unreadable(Chunk& chunk, size_t fieldCount, long long line, const std::string& reason) {
        const char d = layout_.dialect.delimiter;
        // A row with more fields than the header keeps them all; a shorter one is padded to the
        // header's width.
        const size_t width = std::max(fieldCount, layout_.names.size());
        for (size_t i = 0; i < width; ++i) {
            if (i > 0) chunk.output.push_back(d);
            if (i < fieldCount) AppendField(chunk.output, fields_[i], d);
        }
        // The first of the four delimiters ends the last input field, the other three close the
        // empty wavelength, purity and sign.
        chunk.output += std::string(4, d) + "error" + d;
        AppendField(chunk.output, reason, d);
        chunk.output.push_back('\n');
        chunk.anyError = true;
        // The writer cuts this text at its line breaks, messageCount times, so a reason must not
        // hold a line break itself.
        chunk.messages += "line " + std::to_string(line) + ": " + reason + "\n";
        ++chunk.messageCount;
        ++chunk.unreadable;
    }

    // A number, an observer or a white from one column; false with the reason when it cannot be read.
    bool Read(int column, double& value, std::string& reason) const {
        const std::string_view text = Field(column);
        if (Trimmed(text).empty()) {
            reason = "no value in " + ColumnName(column);
            return false;
        }
        if (ParseNumber(text, value, layout_.readComma)) return true;
        reason = ColumnName(column) + ": cannot read " + Excerpt(text) + " as a finite number";
        return false;
    }

    // Checks the field count, the coordinates, the observer and the white in that order; the first
    // failure writes an error row and ends the row. A failure status from the plug-in is not such
    // a row: it is written as a normal row with its status and leaves anyError unset.
    void FormatRow(Chunk& chunk, long long line) {
        std::string reason;
        // Only too many fields are refused: under a header of 3, a row of 4 is an error, while a
        // row of 2 has an empty third field.
        if (count_ > layout_.names.size()) {
            Unreadable(chunk, count_, line, std::to_string(count_) + " fields, the header has " +
                                                std::to_string(layout_.names.size()));
            return;
        }
        double x = 0.0, y = 0.0;
        if (!Read(layout_.x, x, reason) || !Read(layout_.y, y, reason)) {
            Unreadable(chunk, count_, line, reason);
            return;
        }
        // A copy for this row, so its observer and white do not carry over to the next.
        Conditions conditions = options_.conditions;
        const std::string_view observer = Field(layout_.observer);
        if (!Trimmed(observer).empty() && !ParseObserver(observer, conditions.observerDegrees)) {
            Unreadable(chunk, count_, line,
                       ColumnName(layout_.observer) + ": observer " + Excerpt(observer) + " is neither 2 nor 10");
            return;
        }
        // A per-row observer changes the illuminant's (X, Y, Z) too, so the white is resolved again.
        const std::string_view white = Trimmed(Field(layout_.white));
        // For example, with the options at 2 degrees, a row with observer 10 and no white looks
        // the options' white name up again for 10 degrees.
        if ((!white.empty() || conditions.observerDegrees != options_.conditions.observerDegrees) &&
            !ParseWhite(white.empty() ? std::string_view(options_.conditions.whiteName) : white, conditions, reason,
                        !white.empty() && layout_.dialect.decimalComma)) {
            // Without a white column this can only be reached through a differing observer, so the
            // observer column exists and its index is valid.
            Unreadable(chunk, count_, line,
                       ColumnName(layout_.white >= 0 ? layout_.white : layout_.observer) + ": " + reason);
            return;
        }
        // The workers share one plug-in, so this function is entered from several threads at once.
        const AbsoluteOutcome outcome = CallAbsolute(plugin_, conditions, x, y);
        // Failed calculations are kept too, with their status; unreadable rows return before this
        // point and are only counted.
        if (options_.points != nullptr) {
            chunk.results.push_back({x, y, outcome.status, outcome.result.wavelength, outcome.result.purity,
                                     outcome.result.sign});
        }
        const char d = layout_.dialect.delimiter;
        // Short rows are filled up with empty fields, so the appended columns stay under their
        // headings.
        for (size_t i = 0; i < layout_.names.size(); ++i) {
            if (i > 0) chunk.output.push_back(d);
            if (i < count_) AppendField(chunk.output, fields_[i], d);
        }
        chunk.output.push_back(d);
        if (outcome.status == kStatusSuccess) {
            for (double v : {outcome.result.wavelength, outcome.result.purity, outcome.result.sign}) {
                AppendField(chunk.output, Shortest(v, layout_.dialect.decimalComma), d);  // "0,45" in a ',' file
                chunk.output.push_back(d);
            }
        } else {
            // Three delimiters here, not four as in an error row: the one after the last input
            // field is already written.
            chunk.output += std::string(3, d);
        }
        chunk.output += std::to_string(outcome.status);
        chunk.output.push_back(d);
        AppendField(chunk.output, explainer_.Explain(conditions, WhitePlacement(conditions), x, y, outcome), d);
        chunk.output.push_back('\n');
    }

    // The white's place against the locus outline, kept while the rows' white stays the same.
    Placement WhitePlacement(const Conditions& c) {
        const Conditions& p = placedFor_;
        // placed_ covers the first call, when placedFor_ still holds defaults. Anything else the
        // placement comes to depend on must join this comparison, or a stale placement is
        // returned.
        if (!placed_ || c.observerDegrees != p.observerDegrees || c.whiteSelect != p.whiteSelect ||
            c.white.X != p.white.X || c.white.Y != p.white.Y || c.white.Z != p.white.Z) {
            placement_ = explainer_.WhitePlacement(c);
            // Only the compared fields are copied; placedFor_'s whiteName is not kept up to date.
            placedFor_.observerDegrees = c.observerDegrees;
            placedFor_.whiteSelect = c.whiteSelect;
            placedFor_.white = c.white;
            placed_ = true;
        }
        return placement_;
    }

    const PluginExports& plugin_;
    const ResultExplainer& explainer_;
    const Layout& layout_;
    const BatchOptions& options_;
    std::vector<std::string> fields_;  // the current record's fields: the first count_ of them
    size_t count_ = 0;
    Conditions placedFor_;
    Placement placement_ = Placement::Inside;
    bool placed_ = false;
};

// Cuts the input into chunks of whole records and hands them on; the workers parse the records.
// Only the header is parsed here: it decides the columns, the delimiter and the decimal mark.
class Reader : public RecordSplitter::Sink {
public:
    Reader(Window& window, Layout& layout, const BatchOptions& options)
        : window_(window), layout_(layout), options_(options), splitter_(options.maxRecordBytes) {
        // Without the option, the splitter gets its delimiter from TakeHeader, once the header
        // record has been delivered.
        if (options.delimiter != 0) splitter_.SetDelimiter(options.delimiter);
    }

    // Reads all of `in`; false with a reason when the input cannot be used. Stops early, returning
    // true, when the run was abandoned.
    bool Run(std::FILE* in, std::string& error) {
        std::vector<char> block(size_t{1} << 20);
        bool first = true;
        size_t n;
        while (error_.empty() && (n = std::fread(block.data(), 1, block.size(), in)) > 0) {
            // Counted before Feed, because Hand runs inside Feed and stamps chunks with this
            // number. A chunk's endByte is therefore the end of the block read, not of the chunk.
            bytesRead_ += static_cast<long long>(n);
            std::string_view data(block.data(), n);
            // fread returns fewer than three bytes only at the end of the input or on an error, so
            // the mark cannot be split between two blocks.
            if (first && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);  // byte-order mark
            first = false;
            splitter_.Feed(data, *this);
            if (window_.Aborted()) return true;
        }
        // fread returns 0 both at the end and on an error; only ferror tells them apart.
        if (error_.empty() && std::ferror(in) != 0) {
            error_ = "cannot read " + options_.inputName + ": " + platform::ErrorText(errno);
        }
        // Finish can still deliver a record, even the header, so the test for a missing header has
        // to follow it.
        if (error_.empty()) splitter_.Finish(*this);
        if (error_.empty() && !headerSeen_) error_ = options_.inputName + " has no header line";
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        // The last chunk is usually below both limits and has not been handed on yet.
        if (!pending_->records.empty()) Hand();
        return true;
    }

    void OnRecord(const RecordSplitter::Record& record) override {
        // Feed may go on delivering the rest of its block after an error; the first error is kept
        // and later records are dropped.
        if (!error_.empty()) return;
        if (headerSeen_) {
            Chunk& c = *pending_;
            // The offset must be taken before the append below. Records hold offsets rather than
            // pointers because the text can move as it grows.
            c.records.push_back({c.input.size(), record.bytes.size(), record.line, record.status, record.quoteLine});
            c.input.append(record.bytes);
            if (c.records.size() == kRowsPerChunk || c.input.size() >= kBytesPerChunk) Hand();
            return;
        }
        if (record.status == RecordSplitter::Status::TooLong) {
            error_ = "the header line is longer than " + SizeText(options_.maxRecordBytes);
        } else if (record.status == RecordSplitter::Status::Unterminated) {
            error_ = "the header's quoted field starting on line " + std::to_string(record.quoteLine) +
                     " is never closed";
        } else if (!record.bytes.empty()) {  // blank lines before the header are not part of the table
            TakeHeader(record.bytes);
        }
    }

private:
    void TakeHeader(std::string_view header) {
        CsvDialect& dialect = layout_.dialect;
        dialect.delimiter = options_.delimiter != 0 ? options_.delimiter : DetectDelimiter(header);
        // A given option fixes the mark for reading and writing alike, and TakeDecimalMark is then
        // not called.
        if (options_.decimalComma >= 0) {
            layout_.readComma = dialect.decimalComma = options_.decimalComma == 1;
            markKnown_ = true;
        } else {
            // In a ',' file the mark is the point and that is final. Otherwise the comma is
            // provisional until the first chunk is handed on.
            layout_.readComma = dialect.decimalComma = dialect.delimiter != ',';
            markKnown_ = dialect.delimiter == ',';
        }
        // From the next record on, the splitter and SplitFields must agree on the delimiter.
        splitter_.SetDelimiter(dialect.delimiter);
        size_t count = 0;
        SplitFields(header, dialect.delimiter, layout_.names, count);
        layout_.names.resize(count);
        for (int i = 0; i < static_cast<int>(count); ++i) {
            const std::string& name = layout_.names[i];
            for (auto [column, wanted] : {std::pair<int*, const char*>{&layout_.x, "x"}, {&layout_.y, "y"},
                                          {&layout_.observer, "observer"}, {&layout_.white, "white"}}) {
                // The first match wins: in "x,y,x" column 0 is x, and the last column is merely
                // copied through.
                if (*column < 0 && SameName(name, wanted)) *column = i;
            }
        }
        // With both missing, only x is named. headerSeen_ stays false and error_ ends the run.
        if (layout_.x < 0 || layout_.y < 0) {
            error_ = std::string("the header has no ") + (layout_.x < 0 ? "x" : "y") + " column (it reads " +
                     Excerpt(header, 60) + ")";
            return;
        }
        headerSeen_ = true;
        // The output's header line travels as a chunk of its own, pushed first and already marked
        // Done, as there is nothing in it to compute.
        auto chunk = std::make_unique<Chunk>();
        for (const std::string& name : layout_.names) {
            AppendField(chunk->output, name, dialect.delimiter);
            chunk->output.push_back(dialect.delimiter);
        }
        for (const char* name : {"wavelength", "purity", "sign", "status"}) {
            chunk->output += std::string(name) + dialect.delimiter;
        }
        chunk->output += "reason\n";
        chunk->state = Chunk::State::Done;
        window_.Push(std::move(chunk));
    }

    void Hand() {
        // Must precede the first push of rows: once a worker can claim one, the layout may no
        // longer change.
        if (!markKnown_) TakeDecimalMark();
        pending_->endByte = bytesRead_;
        window_.Push(std::move(pending_));
        // The move left pending_ null, and OnRecord uses it without a test.
        pending_ = std::make_unique<Chunk>();
    }

    // With ';' or tab either mark is read; the output uses the one the first x or y value with a mark
    // has, the decimal comma when the first chunk shows none. Decided before any worker reads the layout.
    void TakeDecimalMark() {
        // Set before the search, so only the first chunk is ever examined, even if it shows no
        // mark.
        markKnown_ = true;
        std::vector<std::string> fields;
        size_t count = 0;
        for (const RowRecord& r : pending_->records) {
            if (r.status != RecordSplitter::Status::Complete || r.size == 0) continue;
            SplitFields(std::string_view(pending_->input).substr(r.offset, r.size), layout_.dialect.delimiter, fields,
                        count);
            for (int column : {layout_.x, layout_.y}) {
                if (static_cast<size_t>(column) >= count) continue;
                const std::string& f = fields[column];
                const bool comma = f.find(',') != std::string::npos, point = f.find('.') != std::string::npos;
                // A field with one kind of mark decides: "0,31" gives the comma, "0.31" the point.
                // "1,234.5" has both and "1" has neither, so the search goes on.
                if (comma != point) {
                    layout_.dialect.decimalComma = comma;
                    return;
                }
            }
        }
    }

    Window& window_;
    Layout& layout_;
    const BatchOptions& options_;
    RecordSplitter splitter_;
    bool markKnown_ = false;
    std::unique_ptr<Chunk> pending_ = std::make_unique<Chunk>();
    std::string error_;
    bool headerSeen_ = false;
    // Includes the byte-order mark, so it stays comparable with the input's size.
    long long bytesRead_ = 0;
};

}  // namespace

// A write failure outranks an input error, which outranks error rows. `error` is set for the first
// two only.
int RunBatch(const PluginExports& plugin, const ResultExplainer& explainer, std::FILE* in, std::FILE* out,
             const BatchOptions& options, std::string& error) {
    const unsigned threads = std::max(1u, options.threads);
    Layout layout;
    // With 8 threads the limit is 18 chunks.
    Window window(2 * threads + 2);  // bounds the rows in memory, whatever the input's size

    // Chunks reach the window only after the header, so the workers always see the final layout.
    std::vector<std::thread> workers;
    // Each thread has its own RowWorker, whose field buffer and cached placement are not locked. A
    // null from Claim ends the thread.
    auto work = [&] {
        RowWorker worker(plugin, explainer, layout, options);
        while (Chunk* chunk = window.Claim()) {
            worker.Process(*chunk);
            window.Finish(chunk);
        }
    };
    for (unsigned t = 0; t < threads; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            // With no worker at all, no chunk of rows would ever be finished. If 5 of 8 threads
            // start, the run goes on with 5.
            if (workers.empty()) throw;
            break;  // the system gives no more threads: go on with those it gave
        }
    }
    // These two are written by the writer thread alone and read only after it is joined, so they
    // need no lock.
    bool anyError = false;
    int writeErrno = 0;
    std::thread writer([&] {
        ProgressBar bar(options.progress, options.inputBytes);
        long long written = 0;
        size_t reported = 0, unreported = 0;
        while (std::unique_ptr<Chunk> chunk = window.TakeFront()) {
            if (!WriteAll(out, chunk->output)) {
                // A writeErrno of 0 means success below, so a failure that left errno at 0 is
                // recorded as EIO.
                writeErrno = errno != 0 ? errno : EIO;
                // Lets the reader and the workers stop, since nobody takes chunks from the window
                // any more.
                window.Abort();
                break;
            }
            if (chunk->messageCount > 0) {
                bar.EndLine();
                std::string_view lines = chunk->messages;
                for (size_t i = 0; i < chunk->messageCount; ++i) {
                    const size_t end = lines.find('\n') + 1;
                    // The limit holds for the whole run, not per chunk: of 25 unreadable rows, 20
                    // are printed and the closing line reports 5 more.
                    if (reported < kMessageLimit) {
                        std::fprintf(options.messages, "calcframe-host batch: %.*s", static_cast<int>(end),
                                     lines.data());
                        ++reported;
                    } else {
                        ++unreported;
                    }
                    lines.remove_prefix(end);
                }
            }
            // The points are filled by this thread only, in row order within each chunk, with the
            // unreadable ones added after.
            if (options.points != nullptr) {
                for (const auto& result : chunk->results) options.points->Add(result);
                for (size_t i = 0; i < chunk->unreadable; ++i) options.points->AddUnreadable();
            }
            anyError = anyError || chunk->anyError;
            written += static_cast<long long>(chunk->rows);
            bar.Update(written, chunk->endByte);
        }
        bar.Update(written, options.inputBytes, true);
        if (unreported > 0) {
            std::fprintf(options.messages, "calcframe-host batch: %zu more unreadable rows; the reason column says why\n",
                         unreported);
        }
    });

    Reader reader(window, layout, options);
    std::string readError;
    bool read = false;
    try {
        read = reader.Run(in, readError);
    } catch (...) {
        // The threads must be joined before the exception leaves, as destroying a joinable
        // std::thread ends the program. Aborting first keeps the joins from waiting on a window
        // that gets no more chunks.
        window.Abort();
        for (std::thread& worker : workers) worker.join();
        writer.join();
        throw;
    }
    // Tells the workers that no more chunks will come. After an input error the chunks already
    // pushed are still processed; the caller discards that output.
    window.Close();
    for (std::thread& worker : workers) worker.join();
    writer.join();
    // Tested before `read`, because Reader::Run returns true when the writer's failure stopped it.
    if (writeErrno != 0) {
        error = "cannot write " + options.outputName + ": " + platform::ErrorText(writeErrno);
        return kExitWriteFailed;
    }
    if (!read) {
        error = readError;
        return kExitBadInput;
    }
    return anyError ? kExitFailed : kExitOk;
}

}  // namespace calcframe_host
