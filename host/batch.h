// The batch command: a CSV file of samples through the plug-in, streamed, on several threads.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "client/conditions.h"
#include "diagram/diagram.h"
#include "exit_codes.h"
#include "client/explain.h"

namespace calcframe::host {

constexpr size_t kDefaultMaxRecordBytes = size_t{4} << 20;

struct BatchOptions {
    client::Conditions conditions;  // for rows whose observer / white columns are absent or empty
    unsigned threads = 1;
    size_t maxRecordBytes = kDefaultMaxRecordBytes;  // a longer record becomes one error row
    char delimiter = 0;     // 0: the header's, as DetectDelimiter finds it
    int decimalComma = -1;  // -1: read with ';' or tab, written as the input writes it; 0: never; 1: always
    bool progress = false;  // draw a progress bar on stderr
    long long inputBytes = -1;  // size of the input when known, for the progress bar
    std::string inputName = "standard input", outputName = "standard output";  // for messages
    std::FILE* messages = stderr;  // where unreadable rows are reported, or nullptr
    calcframe::diagram::BatchPoints* points = nullptr;  // when given, every row's sample and result, in order
};

// Reads CSV from `in` and writes it to `out` with wavelength, purity, sign, status and reason appended
// to every record, one output record per input record. Returns kExitOk, kExitFailed (some rows are
// error rows), kExitBadInput or kExitWriteFailed, and then says why in `error`.
int RunBatch(const client::PluginExports& plugin, const client::ResultExplainer& explainer, std::FILE* in,
             std::FILE* out, const BatchOptions& options, std::string& error);

// The same on text in memory, on the calling thread alone (options.threads is not read): the output is
// appended to `output`. For tests and the fuzzer; the same bytes as RunBatch for the same input.
int RunBatchText(const client::PluginExports& plugin, const client::ResultExplainer& explainer, std::string_view input,
                 const BatchOptions& options, std::string& output, std::string& error);

}  // namespace calcframe::host
