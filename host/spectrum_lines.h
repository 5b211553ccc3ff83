// A CSV file of spectra as records: decoded to UTF-8 and cut by the batch's record scanner as they are
// read, so that memory holds the records taken and never more than one overlong line's limit beyond.
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "batch/input_text.h"
#include "batch/record_scanner.h"
#include "input_guard.h"
#include "spectrum_table.h"

namespace calcframe::host {

class LineReader {
public:
    explicit LineReader(const InputFile& input);

    // Appends the records of the input's next bytes to `lines` until it holds `most`, this call's records
    // hold `mostBytes` or the input ends; false with the reason when the input cannot be read.
    bool Take(std::vector<SpectrumLine>& lines, std::size_t most, std::string& error, std::size_t mostBytes = SIZE_MAX);
    [[nodiscard]] bool Done() const { return done_; }
    [[nodiscard]] bool ByteOrderMark() const { return decoder_.HadByteOrderMark(); }
    // The text still to come, estimated from the file's bytes left and how those read so far decoded;
    // -1 where the input's size is unknown (a pipe).
    [[nodiscard]] long long TextLeft() const;

private:
    bool TakeSome(std::vector<SpectrumLine>& lines, std::string& error);

    const InputFile& input_;
    InputText decoder_;
    RecordScanner scanner_;
    std::vector<RecordScanner::Span> spans_;
    std::string text_;
    std::vector<char> buffer_;
    long long size_;  // the input's bytes, -1 unknown
    long long bytesIn_ = 0, textOut_ = 0;  // read, and the text they decoded to
    bool done_ = false;
};

// The reader's next records (LineReader::Take) on a thread of its own, while this one works on the last
// ones (on this thread when the system gives no thread).
std::future<bool> ReadAhead(LineReader& reader, std::vector<SpectrumLine>& lines, std::size_t most,
                            std::size_t mostBytes, std::string& error);

// The rest of a long file, its layout settled by its first lines: read a block of records at a time,
// each block's values taken into the table and its text freed. (Reading the next block meanwhile, on a
// thread of its own, left each block's text in another thread's heap: 1.5 times the memory.)
bool ReadLongRest(LineReader& reader, WorkerPool& pool, SpectrumTable& table, std::string& error);

// All of the input's records.
bool ReadLines(const InputFile& input, std::vector<SpectrumLine>& lines, bool& byteOrderMark, std::string& error);

}  // namespace calcframe::host
