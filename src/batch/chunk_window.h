// The batch's chunks of input records and the window that keeps them in input order between the
// reader, the workers and the writer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "batch/csv_records.h"
#include "batch/record_scanner.h"
#include "diagram/diagram.h"
#include "batch/sync.h"
#include "batch/text_buffer.h"

namespace calcframe::batch {

// A record as the scanner finds it: a span of the chunk's input.
using RowRecord = RecordScanner::Span;

// A run of whole input records, then their output text, owned by one worker at a time.
struct Chunk {
    std::string input;
    std::vector<RowRecord> records;
    // Cut at a line end without reading its quotes: its worker scans it as starting at a record's first
    // byte outside quotes, its lines counted from 1, and the writer's CutCheck holds that to the chunk
    // before. firstLine: the input line of its first byte, for the first such chunk (0 for the others).
    bool speculative = false;
    long long firstLine = 0;
    // Found by its worker: where its last record ended (the unfinished one's start) and that one's line.
    size_t tailFrom = 0;
    long long tailLine = 0;
    long long endByte = 0;  // input bytes read when the chunk was cut, for the progress bar
    size_t rows = 0;
    TextBuffer output;
    // The unreadable rows' stderr lines, "reason\n" each, and their input lines (from 1 in a speculative
    // chunk: the writer adds the lines before it).
    std::string messages;
    std::vector<long long> messageLines;
    std::vector<calcframe::diagram::SampleResult> results;  // for the diagram, when one is drawn
    size_t unreadable = 0;  // rows that could not be read
    size_t tableRows = 0;  // records that are rows (not blank lines)
    size_t withoutResult = 0;  // rows without a result: unreadable, or the plug-in gave none
    size_t emptyRows = 0;  // records empty in every field, copied through
    size_t withoutRegion = 0;  // rows whose region columns stay empty: under another observer than 2 degree
    size_t roughUncertainty = 0;  // rows whose Monte Carlo did not meet its tolerance in the most draws
    enum class State { Filled, Claimed, Done } state = State::Filled;

    // Empty again, its buffers' memory kept: a batch reuses its chunks instead of asking the system for
    // fresh pages for every one.
    void Clear() {
        input.clear();
        ClearResults();
    }
    // The same, its input kept.
    void ClearResults() {
        records.clear();
        output.clear();
        messages.clear();
        messageLines.clear();
        results.clear();
        speculative = false;
        endByte = firstLine = tailLine = 0;
        tailFrom = rows = unreadable = tableRows = withoutResult = emptyRows = withoutRegion = roughUncertainty = 0;
        state = State::Filled;
    }
};

// Chunks written and given back, for the reader to fill again.
class ChunkPool {
public:
    std::unique_ptr<Chunk> Take() {
        Lock lock(mutex_);
        if (free_.empty()) return std::make_unique<Chunk>();
        std::unique_ptr<Chunk> chunk = std::move(free_.back());
        free_.pop_back();
        return chunk;
    }
    void Give(std::unique_ptr<Chunk> chunk) {
        chunk->Clear();
        Lock lock(mutex_);
        free_.push_back(std::move(chunk));
    }

private:
    Mutex mutex_;
    std::vector<std::unique_ptr<Chunk>> free_;
};

// Where the reader hands its chunks, in input order, and gets empty ones from.
class ChunkSink {
public:
    // False when the run was abandoned: the chunk is dropped.
    virtual bool Push(std::unique_ptr<Chunk> chunk) = 0;
    virtual bool Aborted() = 0;
    std::unique_ptr<Chunk> Fresh() { return pool_.Take(); }
    void Recycle(std::unique_ptr<Chunk> chunk) { pool_.Give(std::move(chunk)); }

protected:
    ~ChunkSink() = default;

private:
    ChunkPool pool_;
};

// Chunks in input order: the reader appends, workers fill in output, the writer takes them from the front.
// Each party waits on its own condition, so that a change wakes only whoever it concerns.
class Window : public ChunkSink {
public:
    explicit Window(size_t limit) : limit_(limit) {}

    bool Push(std::unique_ptr<Chunk> chunk) override {
        Lock lock(mutex_);
        space_.wait(lock, [&] { return chunks_.size() < limit_ || aborted_; });
        if (aborted_) return false;
        const bool filled = chunk->state == Chunk::State::Filled;
        chunks_.push_back(std::move(chunk));
        if (filled) {
            ++filled_;
            work_.notify_one();
        } else if (chunks_.size() == 1) {
            done_.notify_one();
        }
        return true;
    }

    void Close() {
        Lock lock(mutex_);
        closed_ = true;
        work_.notify_all();
        done_.notify_all();
    }

    // Stops everyone: the writer could not write.
    void Abort() {
        Lock lock(mutex_);
        aborted_ = closed_ = true;
        work_.notify_all();
        done_.notify_all();
        space_.notify_all();
    }

    // The next chunk to compute, or nullptr when the input is exhausted.
    Chunk* Claim() {
        Lock lock(mutex_);
        work_.wait(lock, [&] { return filled_ > 0 || closed_; });
        if (filled_ == 0 || aborted_) return nullptr;
        const auto found = std::find_if(chunks_.begin(), chunks_.end(),
                                        [](const auto& chunk) { return chunk->state == Chunk::State::Filled; });
        if (found == chunks_.end()) return nullptr;  // not reached: filled_ counts the Filled chunks
        (*found)->state = Chunk::State::Claimed;
        --filled_;
        return found->get();
    }

    void Finish(Chunk* chunk) {
        Lock lock(mutex_);
        chunk->state = Chunk::State::Done;
        if (chunk == chunks_.front().get()) done_.notify_one();
    }

    // The oldest chunk once it is computed, or nullptr when all are written.
    std::unique_ptr<Chunk> TakeFront() {
        Lock lock(mutex_);
        done_.wait(lock, [&] {
            return aborted_ || (!chunks_.empty() && chunks_.front()->state == Chunk::State::Done) ||
                   (closed_ && chunks_.empty());
        });
        if (chunks_.empty() || aborted_) return nullptr;
        std::unique_ptr<Chunk> chunk = std::move(chunks_.front());
        chunks_.pop_front();
        space_.notify_one();
        return chunk;
    }

    bool Aborted() override {
        Lock lock(mutex_);
        return aborted_;
    }

private:
    Mutex mutex_;
    Condition work_, done_, space_;
    std::deque<std::unique_ptr<Chunk>> chunks_;
    size_t limit_;
    size_t filled_ = 0;  // chunks no worker has claimed yet
    bool closed_ = false, aborted_ = false;
};

}  // namespace calcframe::batch
