// The chunks the reader cut at line ends without reading their quotes, held in input order to what
// their records are: a chunk's rows stand when it starts where the chunk before ended, after a record's
// line end outside quotes. Where a chunk ended otherwise (its last line end inside a quoted field, no
// line end in it, or the input's last line without one), its unfinished record and the chunks after it
// are scanned here, on the writer's thread, until one ends after a record.
#pragma once

#include <string>

#include "batch/batch_layout.h"
#include "batch/chunk_window.h"
#include "batch/options.h"
#include "batch/record_scanner.h"

namespace calcframe::batch {

class RowWorker;

class CutCheck {
public:
    explicit CutCheck(const BatchOptions& options) : scanner_(options.maxRecordBytes) {}

    // The worker that computes the rows of the records found here, and the layout its delimiter is in.
    void ComputeWith(RowWorker& worker, const Layout& layout) {
        worker_ = &worker;
        layout_ = &layout;
    }

    // The computed rows that stand for `chunk`, the next in input order: its own, or the rows of the
    // records found here in its bytes. `lineBase` is what its rows' lines (and messages') lack.
    const Chunk& Take(Chunk& chunk, long long& lineBase);
    // After the last chunk: the rows of the records found here in what was left (nullptr when none).
    const Chunk* Finish();

private:
    void Start(const Chunk& chunk, long long line);
    void ScanOn(bool atEnd);

    RecordScanner scanner_;
    RowWorker* worker_ = nullptr;
    const Layout* layout_ = nullptr;
    bool scanning_ = false;  // the last chunk did not end after a record: its successors are scanned here
    long long nextLine_ = 1;  // the input line the next chunk starts on
    // The records found here: the unfinished one's bytes, then each next chunk's; those before the
    // scanner's unfinished record belong to rows already taken.
    Chunk found_;
};

}  // namespace calcframe::batch
