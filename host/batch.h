// The batch command: a CSV file of samples through the plug-in, streamed, on several threads.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "batch_columns.h"
#include "client/conditions.h"
#include "client/explain.h"
#include "diagram/diagram.h"
#include "exit_codes.h"

namespace calcframe::host {

constexpr size_t kDefaultMaxRecordBytes = size_t{4} << 20;

struct BatchOptions {
    client::Conditions conditions;  // for rows whose observer / white columns are absent or empty
    unsigned threads = 1;
    size_t maxRecordBytes = kDefaultMaxRecordBytes;  // a longer record becomes one error row
    ColumnChoice columns;   // the columns named on the command line
    char delimiter = 0;     // 0: a first line sep=X, else the header's, as DetectDelimiter finds it
    long long headerLine = 0;  // 0: the first line that reads as a header (the lines above kept); else that line
    int decimalComma = -1;  // -1: read with ';' or tab, written as the input writes it; 0: never; 1: always
    bool progress = false;  // draw a progress bar on stderr
    bool streaming = false;       // hand the rows read on at once (standard input, a pipe), not in chunks
    bool flushEachChunk = false;  // the output is a pipe or a terminal: each chunk reaches it when written
    // Records found byte by byte and fields copied: the plain reference the tests hold the program to.
    bool plainReference = false;
    long long inputBytes = -1;  // size of the input when known, for the progress bar
    std::string inputName = "standard input", outputName = "standard output";  // for messages
    std::FILE* messages = stderr;  // where unreadable rows are reported, or nullptr
    calcframe::diagram::BatchPoints* points = nullptr;  // when given, every row's sample and result, in order
};

// Reads CSV from `in` and writes it to `out` with wavelength, purity, sign, status and reason appended
// to every record, one output record per input record. Returns kExitOk (every row has a result),
// kExitFailed (some row has none), kExitBadInput or kExitWriteFailed, and then says why in `error`.
int RunBatch(const client::PluginExports& plugin, const client::ResultExplainer& explainer, std::FILE* in,
             std::FILE* out, const BatchOptions& options, std::string& error);

// A batch on text in memory, on the calling thread alone (options.threads is not read), the input handed
// over in pieces as it arrives and the output taken as it grows: for a caller that shows progress or
// keeps only a window of the text in memory (the web page's worker).
class BatchSession {
public:
    BatchSession(const client::PluginExports& plugin, const client::ResultExplainer& explainer,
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

private:
    struct Parts;
    const BatchOptions& options_;
    std::string output_;
    std::unique_ptr<Parts> parts_;
};

// The same on text in memory, on the calling thread alone (options.threads is not read): the output is
// appended to `output`. For tests and the fuzzer; the same bytes as RunBatch for the same input.
int RunBatchText(const client::PluginExports& plugin, const client::ResultExplainer& explainer, std::string_view input,
                 const BatchOptions& options, std::string& output, std::string& error);

}  // namespace calcframe::host
