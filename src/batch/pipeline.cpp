#include "batch/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/batch_reader.h"
#include "batch/batch_rows.h"
#include "batch/batch_writer.h"
#include "batch/chunk_window.h"

namespace calcframe::batch {
namespace {

// Each chunk computed and written as soon as the reader hands it over, on the reader's thread.
class InlineSink : public ChunkSink {
public:
    InlineSink(RowWorker& worker, BatchWriter& writer) : worker_(worker), writer_(writer) {}

    bool Push(std::unique_ptr<Chunk> chunk) override {
        if (failed_) return false;
        if (chunk->state == Chunk::State::Filled) worker_.Process(*chunk);
        failed_ = !writer_.Write(*chunk);
        Recycle(std::move(chunk));
        return !failed_;
    }
    bool Aborted() override { return failed_; }

private:
    RowWorker& worker_;
    BatchWriter& writer_;
    bool failed_ = false;
};

int Outcome(bool read, const std::string& readError, const BatchWriter& writer, const BatchOptions& options,
            std::string& error) {
    if (writer.Failed() && writer.Sink()->ReaderGone()) return kExitPipeClosed;  // nothing to say
    if (writer.Failed()) {
        error = "cannot write " + options.outputName + ": " + writer.Sink()->Failure();
        return kExitWriteFailed;
    }
    if (!read) {
        error = readError;
        return kExitBadInput;
    }
    return writer.SomeWithoutResult() ? kExitFailed : kExitOk;
}

}  // namespace

unsigned DefaultThreads(unsigned processors) { return processors >= 4 ? processors - 2 : std::max(processors, 1u); }

int RunBatch(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, ByteSource& in,
             ByteSink& out, const BatchOptions& options, std::string& error) {
    const unsigned threads = std::max(1u, options.threads);
    Layout layout;
    // The reader (this thread) and the writer have threads of their own, also with one computing thread:
    // their reads and writes, mostly the system's time, overlap the rows' computing.
    // Bounds the rows in memory, whatever the input's size, with room for four chunks a worker: one slow
    // with the oldest chunk then rarely holds up the others.
    Window window(4 * threads + 4);

    // Chunks reach the window only after the header, so the workers always see the final layout.
    auto work = [&] {
        RowWorker worker(plugin, explainer, layout, options);
        while (Chunk* chunk = window.Claim()) {
            worker.Process(*chunk);
            window.Finish(chunk);
        }
    };
    // The first worker starts the others (each start takes the system a fraction of a millisecond) while
    // this thread already reads, then works too; it ends when all of them have.
    std::thread first([&] {
        std::vector<std::thread> others;
        for (unsigned t = 1; t < threads; ++t) {
            try {
                others.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the system gives no more threads: go on with those it gave
            }
        }
        work();
        for (std::thread& other : others) other.join();
    });
    BatchWriter writer(out, options);
    RowWorker checker(plugin, explainer, layout, options);  // for the rows of chunks cut inside a record
    writer.CheckCutsWith(checker, layout);
    std::thread writing([&] { writer.Drain(window); });

    Reader reader(window, layout, options);
    std::string readError;
    bool read = false;
    try {
        read = reader.Run(in, readError);
    } catch (...) {
        window.Abort();
        first.join();
        writing.join();
        throw;
    }
    window.Close();
    first.join();
    writing.join();
    writer.Close(read ? &layout : nullptr);
    return Outcome(read, readError, writer, options, error);
}

struct BatchSession::Parts {
    Parts(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, const BatchOptions& options,
          std::string& output)
        : worker(plugin, explainer, layout, options),
          writer(output, options),
          sink(worker, writer),
          reader(sink, layout, options) {
        writer.CheckCutsWith(worker, layout);
    }
    Layout layout;
    RowWorker worker;
    BatchWriter writer;
    InlineSink sink;
    Reader reader;
};

BatchSession::BatchSession(const client::PluginExports& plugin, const colour::ResultExplainer& explainer,
                           const BatchOptions& options)
    : options_(options), parts_(std::make_unique<Parts>(plugin, explainer, options, output_)) {}

BatchSession::~BatchSession() = default;

bool BatchSession::Feed(std::string_view piece) { return parts_->reader.Feed(piece); }

int BatchSession::Finish(std::string& error) {
    std::string readError;
    const bool read = parts_->reader.Finish(readError);  // a refused input is what Finish reports
    parts_->writer.Close(read ? &parts_->layout : nullptr);
    return Outcome(read, readError, parts_->writer, options_, error);
}

BatchSession::HeaderPlace BatchSession::Header() const {
    return {parts_->reader.HeaderLine(), parts_->reader.OutputBeforeHeader(), parts_->layout.dialect.delimiter,
            parts_->layout.resultNames.size()};
}

int RunBatchText(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, std::string_view input,
                 const BatchOptions& options, std::string& output, std::string& error,
                 BatchSession::HeaderPlace* header) {
    BatchSession session(plugin, explainer, options);
    session.Feed(input);
    const int exit = session.Finish(error);
    output += session.Output();
    if (header != nullptr) *header = session.Header();
    return exit;
}

}  // namespace calcframe::batch
