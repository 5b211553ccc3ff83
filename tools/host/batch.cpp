#include "batch.h"

#include <csv.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "numbers.h"

namespace calcframe_host {
namespace {

constexpr size_t kRowsPerChunk = 1024;

// A run of input rows, then their output text, owned by one worker at a time.
struct Chunk {
    std::string text;                 // every field's bytes, one after another
    std::vector<size_t> fieldEnds;    // end of each field in text
    std::vector<size_t> rowEnds;      // end of each row in fieldEnds
    std::vector<long long> rowLines;  // input line on which each row starts
    std::string output;
    std::string messages;  // stderr lines for unreadable rows
    bool anyError = false;
    enum class State { Filled, Claimed, Done } state = State::Filled;

    size_t Rows() const { return rowEnds.size(); }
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

// Computes and formats every row of a chunk.
class RowWorker {
public:
    RowWorker(const PluginExports& plugin, const Columns& columns, const Conditions& defaults)
        : plugin_(plugin), columns_(columns), defaults_(defaults) {}

    void Process(Chunk& chunk) const {
        chunk.output.clear();
        size_t field = 0;
        for (size_t row = 0; row < chunk.Rows(); ++row) {
            std::vector<std::string_view>& fields = fields_;
            fields.clear();
            for (; field < chunk.rowEnds[row]; ++field) {
                const size_t begin = field == 0 ? 0 : chunk.fieldEnds[field - 1];
                fields.emplace_back(chunk.text.data() + begin, chunk.fieldEnds[field] - begin);
            }
            FormatRow(chunk, fields, chunk.rowLines[row]);
        }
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
    mutable std::vector<std::string_view> fields_;  // one RowWorker per thread
};

// Chunks in input order: the reader appends, workers fill in output, the writer takes them from the front.
class Window {
public:
    explicit Window(size_t limit) : limit_(limit) {}

    void Push(std::unique_ptr<Chunk> chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return chunks_.size() < limit_; });
        chunks_.push_back(std::move(chunk));
        changed_.notify_all();
    }

    void Close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // The next chunk to compute, or nullptr when the input is exhausted.
    Chunk* Claim() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            for (auto& chunk : chunks_) {
                if (chunk->state == Chunk::State::Filled) {
                    chunk->state = Chunk::State::Claimed;
                    return chunk.get();
                }
            }
            if (closed_) return nullptr;
            changed_.wait(lock);
        }
    }

    void Finish(Chunk* chunk) {
        std::lock_guard<std::mutex> lock(mutex_);
        chunk->state = Chunk::State::Done;
        changed_.notify_all();
    }

    // The oldest chunk once it is computed, or nullptr when all are written.
    std::unique_ptr<Chunk> TakeFront() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
            return (!chunks_.empty() && chunks_.front()->state == Chunk::State::Done) || (closed_ && chunks_.empty());
        });
        if (chunks_.empty()) return nullptr;
        std::unique_ptr<Chunk> chunk = std::move(chunks_.front());
        chunks_.pop_front();
        changed_.notify_all();
        return chunk;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Chunk>> chunks_;
    size_t limit_;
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

// Splits the input into records with libcsv and hands them on in chunks.
class Reader {
public:
    Reader(Window& window, Columns& columns, std::FILE* out) : window_(window), columns_(columns), out_(out) {
        NewChunk();
    }

    // Reads all of `in`; false with a reason when the input cannot be used.
    bool Run(std::FILE* in, std::atomic<long long>& bytesRead, std::string& error) {
        csv_parser parser;
        csv_init(&parser, 0);
        csv_set_space_func(&parser, [](unsigned char) { return 0; });  // keep blanks: fields pass through as they are
        std::vector<char> block(1 << 20);
        bool first = true;
        size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
            std::string_view data(block.data(), n);
            bytesRead.fetch_add(static_cast<long long>(n));
            if (first && data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);  // byte-order mark
            first = false;
            // Line by line, so that every record knows the input line it came from.
            while (!data.empty()) {
                const size_t newline = data.find('\n');
                const size_t take = newline == std::string_view::npos ? data.size() : newline + 1;
                if (csv_parse(&parser, data.data(), take, OnField, OnRecord, this) != take) {
                    error = std::string("line ") + std::to_string(line_) + ": " + csv_strerror(csv_error(&parser));
                    csv_free(&parser);
                    return false;
                }
                if (!error_.empty()) {
                    error = error_;
                    csv_free(&parser);
                    return false;
                }
                if (newline != std::string_view::npos) ++line_;
                data.remove_prefix(take);
            }
        }
        csv_fini(&parser, OnField, OnRecord, this);
        csv_free(&parser);
        if (error_.empty() && !headerSeen_) error_ = "the input has no header";
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        if (chunk_->Rows() > 0) window_.Push(std::move(chunk_));
        return true;
    }

private:
    static void OnField(void* field, size_t size, void* self) {
        auto& r = *static_cast<Reader*>(self);
        if (!r.error_.empty()) return;
        const char* text = static_cast<const char*>(field);
        r.recordNewlines_ += std::count(text, text + size, '\n');
        if (!r.headerSeen_) {
            r.columns_.names.emplace_back(text, size);
            return;
        }
        r.chunk_->text.append(text, size);
        r.chunk_->fieldEnds.push_back(r.chunk_->text.size());
    }

    static void OnRecord(int, void* self) {
        auto& r = *static_cast<Reader*>(self);
        if (!r.error_.empty()) return;
        const long long startLine = r.line_ - r.recordNewlines_;
        r.recordNewlines_ = 0;
        if (!r.headerSeen_) {
            r.headerSeen_ = true;
            r.StartOutput();
            return;
        }
        r.chunk_->rowEnds.push_back(r.chunk_->fieldEnds.size());
        r.chunk_->rowLines.push_back(startLine);
        if (r.chunk_->Rows() == kRowsPerChunk) {
            r.window_.Push(std::move(r.chunk_));
            r.NewChunk();
        }
    }

    // Finds the columns and writes the output's header, before any row reaches the writer.
    void StartOutput() {
        for (int i = 0; i < static_cast<int>(columns_.names.size()); ++i) {
            const std::string& name = columns_.names[i];
            if (SameName(name, "x") && columns_.x < 0) columns_.x = i;
            if (SameName(name, "y") && columns_.y < 0) columns_.y = i;
            if (SameName(name, "observer") && columns_.observer < 0) columns_.observer = i;
            if (SameName(name, "white") && columns_.white < 0) columns_.white = i;
        }
        if (columns_.x < 0 || columns_.y < 0) {
            error_ = std::string("the header has no ") + (columns_.x < 0 ? "x" : "y") + " column";
            return;
        }
        std::string header;
        for (const std::string& name : columns_.names) {
            AppendField(header, name);
            header.push_back(',');
        }
        header += "wavelength,purity,sign,status\n";
        std::fwrite(header.data(), 1, header.size(), out_);
    }

    void NewChunk() {
        chunk_ = std::make_unique<Chunk>();
        chunk_->text.reserve(kRowsPerChunk * 48);
        chunk_->fieldEnds.reserve(kRowsPerChunk * 4);
        chunk_->rowEnds.reserve(kRowsPerChunk);
        chunk_->rowLines.reserve(kRowsPerChunk);
    }

    Window& window_;
    Columns& columns_;
    std::FILE* out_;
    std::unique_ptr<Chunk> chunk_;
    std::string error_;
    bool headerSeen_ = false;
    long long line_ = 1;            // the line being fed to the parser
    long long recordNewlines_ = 0;  // line breaks inside the quoted fields of the current record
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
            const RowWorker worker(plugin, columns, options.conditions);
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
            written += static_cast<long long>(chunk->Rows());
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
