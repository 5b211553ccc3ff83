// The batch: CSV text of samples through the plug-in, streamed, on several threads. Bytes in, bytes
// out: the caller's ByteSource and ByteSink are the only seam to files, pipes or a browser's memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "batch/exit_codes.h"
#include "batch/options.h"
#include "colour/explain.h"

namespace calcframe::batch {

// Reads CSV from `in` and writes it to `out` with wavelength, purity, sign, status and reason appended
// to every record, one output record per input record. Returns kExitOk (every row has a result),
// kExitFailed (some row has none), kExitBadInput or kExitWriteFailed, and then says why in `error`.
int RunBatch(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, ByteSource& in,
             ByteSink& out, const BatchOptions& options, std::string& error);

// The computing threads a batch takes by default on so many processors: two fewer from four on, left to
// the reading and the writing threads, which are busy all through a large batch (measured: 13 workers on
// 15 processors 0.87-0.94 times the time of 15, on quoted, semicolon and per-row-white files).
unsigned DefaultThreads(unsigned processors);

// A batch on text in memory, on the calling thread alone (options.threads is not read), the input handed
// over in pieces as it arrives and the output taken as it grows: for a caller that shows progress or
// keeps only a window of the text in memory (the web page's worker).
class BatchSession {
public:
    BatchSession(const client::PluginExports& plugin, const colour::ResultExplainer& explainer,
                 const BatchOptions& options);
    ~BatchSession();
    BatchSession(const BatchSession&) = delete;
    BatchSession& operator=(const BatchSession&) = delete;

    // The next piece of the input, cut anywhere; false once the input proved unusable (Finish says why).
    bool Feed(std::string_view piece);
    // The output written so far and not yet taken; the caller may take it (swap, clear) between calls.
    std::string& Output() { return output_; }
    // After the last piece: the rest of the output, and RunBatch's exit status and error.
    int Finish(std::string& error);

    // Where the header was found: its input line (from 1; 0 before it is read) and the bytes of the
    // output before the output's header (the byte-order mark and the lines kept above it).
    struct HeaderPlace {
        long long line = 0;
        size_t outputOffset = 0;
        char delimiter = ',';  // the output's, once the header is read
        size_t resultColumns = 0;  // the columns written after the input's, once the header is read
    };
    [[nodiscard]] HeaderPlace Header() const;

private:
    struct Parts;
    const BatchOptions& options_;
    std::string output_;
    std::unique_ptr<Parts> parts_;
};

// The same on text in memory, on the calling thread alone (options.threads is not read): the output is
// appended to `output`. For tests and the fuzzer; the same bytes as RunBatch for the same input.
int RunBatchText(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, std::string_view input,
                 const BatchOptions& options, std::string& output, std::string& error,
                 BatchSession::HeaderPlace* header = nullptr);

}  // namespace calcframe::batch
