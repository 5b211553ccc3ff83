#include "batch.h"

#include <csv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers.h"

namespace calcframe_host {
namespace {

constexpr size_t kRowsPerChunk = 1024;

// A run of whole input records, then their output text, owned by one worker at a time.
struct Chunk {
    std::string input;        // the records' bytes as read
    long long firstLine = 1;  // input line on which the chunk starts
    size_t rows = 0;
    std::string output;
    std::string messages;  // stderr lines for unreadable rows
    bool anyError = false;
    enum class State { Filled, Claimed, Done } state = State::Filled;
};

struct Columns {
    std::vector<std::string> names;
    int x = -1, y = -1, observer = -1, white = -1;
};

bool SameName(std::string_view a, std::string_view b) {
    while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
    while (!a.empty() && a.back() == ' ') a.remove_suffix(1);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return true;
}

void AppendField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

// Splits records into fields with libcsv, keeping every byte of a field (blanks included).
class RecordParser {
public:
    using Fields = std::vector<std::string_view>;
    using OnRecord = std::function<void(const Fields& fields, long long startLine)>;

    RecordParser() {
        csv_init(&parser_, 0);
        csv_set_space_func(&parser_, [](unsigned char) { return 0; });
    }
    ~RecordParser() { csv_free(&parser_); }
    RecordParser(const RecordParser&) = delete;
    RecordParser& operator=(const RecordParser&) = delete;

    // Calls onRecord for every record of `text`, whose first line is `firstLine`. Returns false,
    // with the line in `error`, when libcsv rejects the text.
    bool Parse(std::string_view text, long long firstLine, const OnRecord& onRecord, std::string& error) {
        onRecord_ = &onRecord;
        line_ = firstLine;
        // Line by line, so that every record knows the input line it starts on.
        while (!text.empty()) {
            const size_t newline = text.find('\n');
            const size_t take = newline == std::string_view::npos ? text.size() : newline + 1;
            if (csv_parse(&parser_, text.data(), take, OnField, OnRecordEnd, this) != take) {
                error = "line " + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser_));
                csv_fini(&parser_, nullptr, nullptr, nullptr);  // ready for the next text
                used_ = 0;
                fieldNewlines_ = 0;
                return false;
            }
            if (newline != std::string_view::npos) ++line_;
            text.remove_prefix(take);
        }
        csv_fini(&parser_, OnField, OnRecordEnd, this);  // a last record without a line break; resets the parser
        return true;
    }

private:
    static void OnField(void* field, size_t size, void* self) {
        auto& p = *static_cast<RecordParser*>(self);
        const char* text = static_cast<const char*>(field);
        p.fieldNewlines_ += std::count(text, text + size, '\n');
        if (p.used_ == p.fields_.size()) p.fields_.emplace_back();
        p.fields_[p.used_++].assign(text, size);  // keeps its capacity from record to record
    }

    static void OnRecordEnd(int, void* self) {
        auto& p = *static_cast<RecordParser*>(self);
        p.views_.assign(p.fields_.begin(), p.fields_.begin() + static_cast<std::ptrdiff_t>(p.used_));
        (*p.onRecord_)(p.views_, p.line_ - p.fieldNewlines_);
        p.used_ = 0;
        p.fieldNewlines_ = 0;
    }

    csv_parser parser_;
    const OnRecord* onRecord_ = nullptr;
    std::vector<std::string> fields_;  // the current record's fields: the first used_ of them
    size_t used_ = 0;
    Fields views_;
    long long line_ = 1;            // the line being fed to the parser
    long long fieldNewlines_ = 0;   // line breaks inside the quoted fields of the current record
};

// Parses, computes and formats every row of a chunk. One per worker thread.
class RowWorker {
public:
    RowWorker(const PluginExports& plugin, const Columns& columns, const Conditions& defaults)
        : plugin_(plugin), columns_(columns), defaults_(defaults) {}

    void Process(Chunk& chunk) {
        chunk.output.clear();
        std::string error;
        const RecordParser::OnRecord onRecord = [&](const RecordParser::Fields& fields, long long line) {
            FormatRow(chunk, fields, line);
            ++chunk.rows;
        };
        const bool parsed = parser_.Parse(chunk.input, chunk.firstLine, onRecord, error);
        if (!parsed) {
            chunk.anyError = true;
            chunk.messages += error + "\n";
        }
        std::string().swap(chunk.input);  // the input is no longer needed while the chunk waits
    }

private:
    void Error(Chunk& chunk, long long line, int column, const std::string& what) const {
        chunk.anyError = true;
        chunk.messages += "line " + std::to_string(line) + ", column " + std::to_string(column + 1) + " (" +
                          columns_.names[column] + "): " + what + "\n";
    }

    void FormatRow(Chunk& chunk, const std::vector<std::string_view>& fields, long long line) const {
        const size_t width = std::max(fields.size(), columns_.names.size());
        for (size_t i = 0; i < width; ++i) {
            if (i > 0) chunk.output.push_back(',');
            if (i < fields.size()) AppendField(chunk.output, fields[i]);
        }
        auto field = [&](int column) { return column >= 0 && static_cast<size_t>(column) < fields.size()
                                                  ? fields[column] : std::string_view(); };
        bool readable = true;
        if (fields.size() > columns_.names.size()) {
            chunk.anyError = true;
            chunk.messages += "line " + std::to_string(line) + ": " + std::to_string(fields.size()) +
                              " fields, the header has " + std::to_string(columns_.names.size()) + "\n";
            readable = false;
        }
        double x = 0.0, y = 0.0;
        for (const auto& [column, value] : {std::pair<int, double*>{columns_.x, &x}, {columns_.y, &y}}) {
            if (readable && !ParseNumber(field(column), *value)) {
                Error(chunk, line, column, "cannot read \"" + std::string(field(column)) + "\" as a number");
                readable = false;
            }
        }
        Conditions conditions = defaults_;
        if (readable && !field(columns_.observer).empty() &&
            !ParseObserver(field(columns_.observer), conditions.observerDegrees)) {
            Error(chunk, line, columns_.observer, "observer \"" + std::string(field(columns_.observer)) +
                                                      "\" is neither 2 nor 10");
            readable = false;
        }
        // A per-row observer changes the illuminant's (X, Y, Z) too, so the white is resolved again.
        const std::string_view white = field(columns_.white);
        std::string error;
        if (readable && (!white.empty() || conditions.observerDegrees != defaults_.observerDegrees) &&
            !ParseWhite(white.empty() ? std::string_view(defaults_.whiteName) : white, conditions, error)) {
            Error(chunk, line, columns_.white >= 0 ? columns_.white : columns_.observer, error);
            readable = false;
        }
        if (!readable) {
            chunk.output += ",,,,error\n";
            return;
        }
        const AbsoluteOutcome outcome = CallAbsolute(plugin_, conditions, x, y);
        chunk.output.push_back(',');
        if (outcome.status == kStatusSuccess) {
            chunk.output += Shortest(outcome.result.wavelength);
            chunk.output.push_back(',');
            chunk.output += Shortest(outcome.result.purity);
            chunk.output.push_back(',');
            chunk.output += Shortest(outcome.result.sign);
            chunk.output.push_back(',');
        } else {
            chunk.output += ",,,";
        }
        chunk.output += std::to_string(outcome.status);
        chunk.output.push_back('\n');
    }

    const PluginExports& plugin_;
    const Columns& columns_;
    const Conditions& defaults_;
    RecordParser parser_;
};

// Chunks in input order: the reader appends, workers fill in output, the writer takes them from the front.
// Each party waits on its own condition, so that a change wakes only whoever it concerns.
class Window {
public:
    explicit Window(size_t limit) : limit_(limit) {}

    void Push(std::unique_ptr<Chunk> chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        space_.wait(lock, [&] { return chunks_.size() < limit_; });
        chunks_.push_back(std::move(chunk));
        ++filled_;
        work_.notify_one();
    }

    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        work_.notify_all();
        done_.notify_all();
    }

    // The next chunk to compute, or nullptr when the input is exhausted.
    Chunk* Claim() {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return filled_ > 0 || closed_; });
        if (filled_ == 0) return nullptr;
        for (auto& chunk : chunks_) {
            if (chunk->state == Chunk::State::Filled) {
                chunk->state = Chunk::State::Claimed;
                --filled_;
                return chunk.get();
            }
        }
        return nullptr;  // not reached: filled_ counts the Filled chunks
    }

    void Finish(Chunk* chunk) {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk->state = Chunk::State::Done;
        if (chunk == chunks_.front().get()) done_.notify_one();
    }

    // The oldest chunk once it is computed, or nullptr when all are written.
    std::unique_ptr<Chunk> TakeFront() {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] {
            return (!chunks_.empty() && chunks_.front()->state == Chunk::State::Done) || (closed_ && chunks_.empty());
        });
        if (chunks_.empty()) return nullptr;
        std::unique_ptr<Chunk> chunk = std::move(chunks_.front());
        chunks_.pop_front();
        space_.notify_one();
        return chunk;
    }

private:
    std::mutex mutex_;
    std::condition_variable work_, done_, space_;
    std::deque<std::unique_ptr<Chunk>> chunks_;
    size_t limit_;
    size_t filled_ = 0;  // chunks no worker has claimed yet
    bool closed_ = false;
};

class ProgressBar {
public:
    ProgressBar(bool enabled, long long totalBytes) : enabled_(enabled), total_(totalBytes) {}

    // Redraws at most five times a second, and only once the run has taken a second.
    void Update(long long rows, long long bytes, bool last = false) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (!last && (elapsed < 1.0 || now - drawn_ < std::chrono::milliseconds(200))) return;
        if (last && !shown_) return;
        drawn_ = now;
        shown_ = true;
        char line[160];
        const double rate = elapsed > 0 ? rows / elapsed : 0.0;
        if (total_ > 0) {
            const double share = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_));
            const int filled = static_cast<int>(share * 30);
            std::snprintf(line, sizeof line, "\r[%.*s%*s] %3.0f%%  %lld rows  %.0f rows/s ", filled,
                          "##############################", 30 - filled, "", share * 100, rows, rate);
        } else {
            std::snprintf(line, sizeof line, "\r%lld rows  %.0f rows/s ", rows, rate);
        }
        std::fputs(line, stderr);
        if (last) std::fputc('\n', stderr);
    }

private:
    bool enabled_;
    long long total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_ = start_;
};

// Cuts the input into chunks of whole records and hands them on; the workers parse them. Only the
// header is parsed here: the quotes decide which line breaks end a record.
class Reader {
public:
    Reader(Window& window, Columns& columns, std::FILE* out) : window_(window), columns_(columns), out_(out) {}

    // Reads all of `in`; false with a reason when the input cannot be used.
    bool Run(std::FILE* in, std::atomic<long long>& bytesRead, std::string& error) {
        std::vector<char> block(1 << 20);
        bool first = true;
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
            bytesRead.fetch_add(static_cast<long long>(n));
            std::string_view data(block.data(), n);
            if (first && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);  // byte-order mark
            first = false;
            if (!Split(data, error)) return false;
        }
        if (!headerSeen_ && !pending_.empty() && !TakeHeader(error)) return false;
        if (!headerSeen_) {
            error = "the input has no header";
            return false;
        }
        if (!pending_.empty()) Hand();
        return true;
    }

private:
    // Finds the line breaks that end records: those outside quoted fields. A quote opens a quoted
    // field only at the start of a field, and inside one a doubled quote stands for itself.
    bool Split(std::string_view data, std::string& error) {
        size_t start = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            const char c = data[i];
            if (quoted_) {
                if (!quoteSeen_) {
                    if (c == '"') quoteSeen_ = true;
                    if (c == '\n') ++lines_;
                    continue;
                }
                quoteSeen_ = false;
                if (c == '"') continue;  // a doubled quote
                quoted_ = false;          // the closing quote; c belongs to the field's remainder
            }
            if (c == '"' && fieldStart_) {
                quoted_ = true;
                fieldStart_ = false;
            } else if (c == ',') {
                fieldStart_ = true;
            } else if (c == '\n') {
                ++lines_;
                fieldStart_ = true;
                if (!headerSeen_) {
                    pending_.append(data.data() + start, i + 1 - start);
                    start = i + 1;
                    if (!TakeHeader(error)) return false;
                } else if (++records_ == kRowsPerChunk) {
                    pending_.append(data.data() + start, i + 1 - start);
                    start = i + 1;
                    Hand();
                }
            } else if (c != '\r') {
                fieldStart_ = false;
            }
        }
        pending_.append(data.data() + start, data.size() - start);
        return true;
    }

    // The pending text holds the header's record, or only blank lines so far.
    bool TakeHeader(std::string& error) {
        bool found = false;
        std::string parseError;
        const RecordParser::OnRecord onRecord = [&](const RecordParser::Fields& fields, long long) {
            if (!found) columns_.names.assign(fields.begin(), fields.end());
            found = true;
        };
        parser_.Parse(pending_, 1, onRecord, parseError);
        pending_.clear();
        chunkLine_ = 1 + lines_;
        if (!found) return true;
        headerSeen_ = true;
        return StartOutput(error);
    }

    void Hand() {
        auto chunk = std::make_unique<Chunk>();
        chunk->input.swap(pending_);
        chunk->firstLine = chunkLine_;
        chunkLine_ = 1 + lines_;
        records_ = 0;
        window_.Push(std::move(chunk));
        pending_.reserve(kRowsPerChunk * 64);
    }

    // Finds the columns and writes the output's header, before any row reaches the writer.
    bool StartOutput(std::string& error) {
        for (int i = 0; i < static_cast<int>(columns_.names.size()); ++i) {
            const std::string& name = columns_.names[i];
            if (SameName(name, "x") && columns_.x < 0) columns_.x = i;
            if (SameName(name, "y") && columns_.y < 0) columns_.y = i;
            if (SameName(name, "observer") && columns_.observer < 0) columns_.observer = i;
            if (SameName(name, "white") && columns_.white < 0) columns_.white = i;
        }
        if (columns_.x < 0 || columns_.y < 0) {
            error = std::string("the header has no ") + (columns_.x < 0 ? "x" : "y") + " column";
            return false;
        }
        std::string header;
        for (const std::string& name : columns_.names) {
            AppendField(header, name);
            header.push_back(',');
        }
        header += "wavelength,purity,sign,status\n";
        std::fwrite(header.data(), 1, header.size(), out_);
        return true;
    }

    Window& window_;
    Columns& columns_;
    std::FILE* out_;
    RecordParser parser_;
    std::string pending_;     // bytes of the chunk being cut
    bool quoted_ = false;     // inside a quoted field
    bool quoteSeen_ = false;  // a quote inside a quoted field: closing, or the first of two
    bool fieldStart_ = true;  // at the start of a field
    bool headerSeen_ = false;
    size_t records_ = 0;      // records in pending_
    long long lines_ = 0;     // line breaks read so far
    long long chunkLine_ = 1; // input line on which pending_ starts
};

}  // namespace

int RunBatch(const PluginExports& plugin, std::FILE* in, std::FILE* out, const BatchOptions& options) {
    const unsigned threads = std::max(1u, options.threads);
    Columns columns;
    Window window(2 * threads + 2);  // bounds the rows in memory, whatever the input's size
    std::atomic<long long> bytesRead{0};

    // Chunks reach the window only after the header, so the workers always see the final columns.
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            RowWorker worker(plugin, columns, options.conditions);
            while (Chunk* chunk = window.Claim()) {
                worker.Process(*chunk);
                window.Finish(chunk);
            }
        });
    }
    bool anyError = false;
    std::thread writer([&] {
        ProgressBar bar(options.progress, options.inputBytes);
        long long written = 0;
        while (std::unique_ptr<Chunk> chunk = window.TakeFront()) {
            std::fwrite(chunk->output.data(), 1, chunk->output.size(), out);
            if (!chunk->messages.empty()) std::fputs(chunk->messages.c_str(), stderr);
            anyError = anyError || chunk->anyError;
            written += static_cast<long long>(chunk->rows);
            bar.Update(written, bytesRead.load());
        }
        bar.Update(written, bytesRead.load(), true);
    });

    Reader reader(window, columns, out);
    std::string error;
    const bool read = reader.Run(in, bytesRead, error);
    window.Close();
    for (std::thread& worker : workers) worker.join();
    writer.join();
    std::fflush(out);
    if (!read) {
        std::fprintf(stderr, "calcframe-host batch: %s\n", error.c_str());
        return 2;
    }
    return anyError ? 1 : 0;
}

}  // namespace calcframe_host
