// The batch's reader: decodes the input (UTF-8 or UTF-16, a byte-order mark), cuts it into chunks (of
// whole records, then, with two or more computing threads, at line ends) and hands them on in order;
// the workers parse the records. Only the lines up to the header are read here: a first line sep=X
// sets the delimiter, lines starting with # before the header are kept but not read, and the header
// decides the columns, the delimiter, the decimal mark, and (by the first line's end) the output's
// line ends.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "batch/options.h"
#include "batch/batch_layout.h"
#include "batch/chunk_window.h"
#include "batch/csv_records.h"
#include "batch/input_text.h"
#include "batch/record_scanner.h"

namespace calcframe::batch {

class Reader : public RecordSplitter::Sink {
public:
    Reader(ChunkSink& sink, Layout& layout, const BatchOptions& options)
        : sink_(sink),
          layout_(layout),
          options_(options),
          splitter_(options.maxRecordBytes),
          scanner_(options.maxRecordBytes),
          pending_(sink.Fresh()) {
        if (options.delimiter != 0) SetDelimiter(options.delimiter);
        splitter_.SetCommentLines(true);
        scanner_.SetCommentLines(true);
    }

    // Reads all of `in`; false with a reason when the input cannot be used. Stops early, returning
    // true, when the run was abandoned.
    bool Run(ByteSource& in, std::string& error);

    // The same for input handed over in pieces: Feed each (false once the input proved unusable or the
    // run was abandoned), then Finish.
    bool Feed(std::string_view data);
    bool Finish(std::string& error);

    void OnRecord(const RecordSplitter::Record& record) override;

    // The header's input line (0 before it is read), and the output's bytes before the output's header.
    [[nodiscard]] long long HeaderLine() const { return headerSeen_ ? headerLine_ : 0; }
    [[nodiscard]] size_t OutputBeforeHeader() const { return outputBeforeHeader_; }

private:
    bool Take(std::string_view data, bool atEnd);
    void Scan(bool atEnd);
    void CutAtLineEnds(bool atEnd);
    void TakeRecord(std::string_view bytes, long long line, RecordSplitter::Status status, long long quoteLine,
                    RecordSplitter::LineEnd lineEnd);
    void TakePreamble(const RecordSplitter::Record& record);
    void SetDelimiter(char delimiter);
    bool TakeHeader(std::string_view header, bool named);
    [[nodiscard]] bool UsableDelimiter(char delimiter, std::string& error) const;
    [[nodiscard]] std::string LookedFor() const;
    void Announce() const;
    void Hand();
    void TakeDecimalMark();

    ChunkSink& sink_;
    Layout& layout_;
    const BatchOptions& options_;
    RecordSplitter splitter_;  // the plain reference's records, copied byte by byte
    RecordScanner scanner_;  // the program's, spans of the chunk's input
    std::vector<RecordScanner::Span> spans_;  // the lines before the header, one at a time
    bool markKnown_ = false;
    std::unique_ptr<Chunk> pending_;
    // From the first chunk cut at a record's end outside quotes on: the input is cut at line ends, its
    // records found by the workers; pendingLine_ is the input line of the first such chunk's first byte.
    bool speculative_ = false;
    long long pendingLine_ = 0;
    std::string error_;
    bool headerSeen_ = false;
    long long bytesRead_ = 0;
    InputText text_;
    std::string decoded_;  // the reference's text of the latest piece
    std::string preamble_;  // the lines before the header that the output keeps: sep=, # comments
    bool firstRecord_ = true;
    char forcedDelimiter_ = 0;  // a first line sep=X's
    long long lineNumber_ = 0;  // the line before the header being read
    long long headerLine_ = 0;
    size_t outputBeforeHeader_ = 0;
    long long metadataLines_ = 0;  // lines above the header that did not read as one
    std::string firstRefusal_;  // why the first of them did not
};

}  // namespace calcframe::batch
