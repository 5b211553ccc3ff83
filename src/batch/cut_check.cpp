#include "batch/cut_check.h"

#include "batch/batch_rows.h"

namespace calcframe::batch {

const Chunk& CutCheck::Take(Chunk& chunk, long long& lineBase) {
    lineBase = 0;
    if (!chunk.speculative) return chunk;  // the reader found its records
    if (chunk.firstLine > 0) nextLine_ = chunk.firstLine;  // the first such chunk: the reader knew its line
    if (!scanning_) {
        // Its start is a record's: its records stand, and the rest of its bytes decide the next one's start.
        lineBase = nextLine_ - 1;
        if (chunk.tailFrom == chunk.input.size()) {
            nextLine_ += chunk.tailLine - 1;
        } else {
            Start(chunk, nextLine_ + chunk.tailLine - 1);
        }
        return chunk;
    }
    // Its worker read it from a wrong start: its own rows are dropped, its bytes scanned on here.
    found_.input.append(chunk.input);
    ScanOn(false);
    found_.endByte = chunk.endByte;
    return found_;
}

const Chunk* CutCheck::Finish() {
    if (!scanning_) return nullptr;
    ScanOn(true);
    scanning_ = false;
    return &found_;
}

void CutCheck::Start(const Chunk& chunk, long long line) {
    scanning_ = true;
    scanner_.SetDelimiter(layout_->dialect.delimiter);
    scanner_.Restart(line);
    found_.Clear();
    found_.input.assign(chunk.input, chunk.tailFrom);
}

// The records the bytes of found_ complete, computed; what is left of the unfinished one kept. Ends the
// scanning here when the bytes end after a record.
void CutCheck::ScanOn(bool atEnd) {
    // The rows taken before are written: their bytes go (an overlong record's too, as they come).
    const size_t done = scanner_.Unfinished();
    found_.input.erase(0, done);
    scanner_.Shift(done);
    found_.ClearResults();
    if (atEnd) {
        scanner_.Finish(found_.input, found_.records);
    } else {
        scanner_.Scan(found_.input, found_.records);
    }
    worker_->Process(found_);
    if (!atEnd && scanner_.Unfinished() == found_.input.size() && !scanner_.Overlong()) {
        scanning_ = false;  // after a record's line end: the next chunk's worker started right
        nextLine_ = scanner_.UnfinishedLine();
    }
}

}  // namespace calcframe::batch
