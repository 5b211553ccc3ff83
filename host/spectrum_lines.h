// A CSV file of spectra as records: decoded to UTF-8 and cut by the batch's record scanner as they are
// read, so that memory holds the records taken and never more than one overlong line's limit beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "batch/input_text.h"
#include "batch/record_scanner.h"
#include "input_guard.h"
#include "prefetched_input.h"
#include "spectrum_table.h"

namespace calcframe::host {

class LineReader {
public:
    explicit LineReader(const InputFile& input);

    // Appends the records of the input's next bytes to `lines` until it holds `most`, this call's records
    // hold `mostBytes` or the input ends; false with the reason when the input cannot be read.
    bool Take(std::vector<SpectrumLine>& lines, std::size_t most, std::string& error, std::size_t mostBytes = SIZE_MAX);
    // The same into one block of text (its room kept), until it holds `most` records or about `mostBytes`,
    // or the input ends: the records' bytes are not copied one by one.
    bool TakeBlock(LineBlock& block, std::size_t most, std::size_t mostBytes, std::string& error);
    [[nodiscard]] bool Done() const { return done_; }
    [[nodiscard]] bool ByteOrderMark() const { return decoder_.HadByteOrderMark(); }
    // The text still to come, estimated from the file's bytes left and how those read so far decoded;
    // -1 where the input's size is unknown (a pipe).
    [[nodiscard]] long long TextLeft() const;

private:
    bool TakeSome(std::vector<SpectrumLine>& lines, std::string& error);
    bool ScanSome(std::string& error);  // the next bytes read, decoded and their records found: spans_
    void Refused(std::string& error) const { error = input_.name + ": " + error; }  // a refusal of this input

    const InputFile& input_;
    InputText decoder_;
    RecordScanner scanner_;
    std::vector<RecordScanner::Span> spans_;
    std::string text_;
    std::vector<char> buffer_;
    std::unique_ptr<PrefetchedInput> prefetch_;  // a regular file's, read ahead on a thread
    long long size_;  // the input's bytes, -1 unknown
    long long bytesIn_ = 0, textOut_ = 0;  // read, and the text they decoded to
    long long recordsOut_ = 0;  // taken, for the room a block's text is given
    std::size_t blockRoom_ = 0;
    bool done_ = false;
};

// The reader's next block of records (LineReader::TakeBlock) on a thread of its own, while this one works
// on the last (on this thread when the system gives no thread).
std::future<bool> ReadAhead(LineReader& reader, LineBlock& block, std::size_t most, std::size_t mostBytes,
                            std::string& error);

// The rest of a long file, its layout settled by its first lines: read a block of records at a time,
// each block's values taken into the table and its text freed. (Reading the next block meanwhile, on a
// thread of its own, left each block's text in another thread's heap: 1.5 times the memory.)
bool ReadLongRest(LineReader& reader, WorkerPool& pool, SpectrumTable& table, std::string& error);

// All of the input's records.
bool ReadLines(const InputFile& input, std::vector<SpectrumLine>& lines, bool& byteOrderMark, std::string& error);

}  // namespace calcframe::host
