// The batch's writer: takes the computed chunks in input order and writes them, with the unreadable
// rows' messages, the diagram's points and the progress bar.
#pragma once

#include <cstdio>
#include <string>

#include "batch/options.h"
#include "batch/batch_layout.h"
#include "batch/chunk_window.h"
#include "batch/cut_check.h"
#include "batch/progress_bar.h"

namespace calcframe::batch {

class BatchWriter {
public:
    // To a stream, or, with `text`, appended to a string.
    BatchWriter(ByteSink& out, const BatchOptions& options)
        : out_(&out), options_(options), bar_(options.progress, options.inputBytes), check_(options) {}
    BatchWriter(std::string& text, const BatchOptions& options)
        : text_(&text), options_(options), bar_(options.progress, options.inputBytes), check_(options) {}

    // The worker that computes, on the writer's thread, the rows of records a chunk's own worker read
    // from a wrong start (CutCheck).
    void CheckCutsWith(RowWorker& worker, const Layout& layout) { check_.ComputeWith(worker, layout); }

    // Writes one computed chunk (or, for a chunk cut inside a record, the rows that stand for it); false
    // (Failed) when the output failed.
    bool Write(Chunk& chunk);
    // Takes the window's chunks until it is closed and empty, or a write fails (then the run is abandoned).
    void Drain(Window& window);
    // After the last chunk: the progress bar's last state, the count of unreported rows, and the summary
    // of the rows without a result.
    // The summary (white, observer, rows) only for a run whose header was read: `layout` null otherwise.
    void Close(const Layout* layout);

    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] const ByteSink* Sink() const { return out_; }
    // Whether some row got no result: unreadable, or the plug-in gave none.
    [[nodiscard]] bool SomeWithoutResult() const { return withoutResult_ > 0; }

private:
    static constexpr size_t kMessageLimit = 20;  // unreadable rows reported on stderr; all of them get a reason

    bool Put(const Chunk& chunk, long long lineBase);

    ByteSink* out_ = nullptr;
    std::string* text_ = nullptr;
    const BatchOptions& options_;
    ProgressBar bar_;
    CutCheck check_;
    long long written_ = 0;
    size_t reported_ = 0, unreported_ = 0;
    bool failed_ = false;
    unsigned long long tableRows_ = 0, withoutResult_ = 0, emptyRows_ = 0, withoutRegion_ = 0, roughUncertainty_ = 0;
};

}  // namespace calcframe::batch
