// The batch's reader: cuts the input into chunks of whole records and hands them on in order; the
// workers parse the records. Only the header is parsed here: it decides the columns, the delimiter
// and the decimal mark.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "batch.h"
#include "batch_layout.h"
#include "chunk_window.h"
#include "csv_records.h"

namespace calcframe::host {

class Reader : public RecordSplitter::Sink {
public:
    Reader(ChunkSink& sink, Layout& layout, const BatchOptions& options)
        : sink_(sink), layout_(layout), options_(options), splitter_(options.maxRecordBytes) {
        if (options.delimiter != 0) splitter_.SetDelimiter(options.delimiter);
    }

    // Reads all of `in`; false with a reason when the input cannot be used. Stops early, returning
    // true, when the run was abandoned.
    bool Run(std::FILE* in, std::string& error);

    // The same for input handed over in pieces: Feed each (false once the input proved unusable or the
    // run was abandoned), then Finish.
    bool Feed(std::string_view data);
    bool Finish(std::string& error);

    void OnRecord(const RecordSplitter::Record& record) override;

private:
    void TakeHeader(std::string_view header);
    void Hand();
    void TakeDecimalMark();

    ChunkSink& sink_;
    Layout& layout_;
    const BatchOptions& options_;
    RecordSplitter splitter_;
    bool markKnown_ = false;
    std::unique_ptr<Chunk> pending_ = std::make_unique<Chunk>();
    std::string error_;
    bool headerSeen_ = false;
    long long bytesRead_ = 0;
    bool first_ = true;  // no byte read yet
};

}  // namespace calcframe::host
