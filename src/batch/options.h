// What a batch is given: its options, and the seams it reads and writes through. Every part of the
// batch includes this; batch/pipeline.h, the pipeline that joins them, includes the parts.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/batch_columns.h"
#include "client/conditions.h"
#include "diagram/diagram.h"

namespace calcframe::batch {

// Where the input's bytes come from (a file, a pipe): the one seam the reader needs.
class ByteSource {
public:
    // Up to `size` bytes into `buffer`: their count, 0 at the end, or -1 with the reason in `error`.
    virtual long Read(char* buffer, size_t size, std::string& error) = 0;

protected:
    ~ByteSource() = default;
};

// Where the output's bytes go. A failed write says why, and whether the reader went away (a closed
// pipe, which ends a run quietly).
class ByteSink {
public:
    virtual bool Write(std::string_view bytes) = 0;
    virtual bool Flush() = 0;  // hand on what was written (a pipe or a terminal)
    [[nodiscard]] virtual std::string Failure() const = 0;
    [[nodiscard]] virtual bool ReaderGone() const = 0;

protected:
    ~ByteSink() = default;
};

constexpr size_t kDefaultMaxRecordBytes = size_t{4} << 20;

struct BatchOptions {
    client::Conditions conditions;  // for rows whose observer / white columns are absent or empty
    unsigned threads = 1;
    size_t maxRecordBytes = kDefaultMaxRecordBytes;  // a longer record becomes one error row
    // How the front end raises the limit, said after the limit (a front end without the option: "").
    std::string raiseRecordLimit = " (--max-record raises the limit)";
    ColumnChoice columns;  // the columns named on the command line
    char delimiter = 0;  // 0: a first line sep=X, else the header's, as DetectDelimiter finds it
    long long headerLine = 0;  // 0: the first line that reads as a header (the lines above kept); else that line
    int decimalComma = -1;  // -1: read with ';' or tab, written as the input writes it; 0: never; 1: always
    bool progress = false;  // draw a progress bar on stderr
    bool streaming = false;  // hand the rows read on at once (standard input, a pipe), not in chunks
    bool flushEachChunk = false;  // the output is a pipe or a terminal: each chunk reaches it when written
    // Records found byte by byte and fields copied: the plain reference the tests hold the program to.
    bool plainReference = false;
    long long inputBytes = -1;  // size of the input when known, for the progress bar
    std::string inputName = "standard input", outputName = "standard output";  // for messages
    std::FILE* messages = stderr;  // where unreadable rows are reported, or nullptr
    calcframe::diagram::BatchPoints* points = nullptr;  // when given, every row's sample and result, in order
};

}  // namespace calcframe::batch
