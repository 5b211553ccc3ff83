// A CSV file of spectra as records: decoded to UTF-8 and cut by the batch's record scanner as they are
// read, so that memory holds the records taken and never more than one overlong line's limit beyond.
#pragma once

#include <cstddef>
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

    // Appends the records of the input's next bytes to `lines` until it holds `most` or the input ends;
    // false with the reason when the input cannot be read.
    bool Take(std::vector<SpectrumLine>& lines, std::size_t most, std::string& error);
    [[nodiscard]] bool Done() const { return done_; }
    [[nodiscard]] bool ByteOrderMark() const { return decoder_.HadByteOrderMark(); }

private:
    bool TakeSome(std::vector<SpectrumLine>& lines, std::string& error);

    const InputFile& input_;
    InputText decoder_;
    RecordScanner scanner_;
    std::vector<RecordScanner::Span> spans_;
    std::string text_;
    std::vector<char> buffer_;
    bool done_ = false;
};

// All of the input's records.
bool ReadLines(const InputFile& input, std::vector<SpectrumLine>& lines, bool& byteOrderMark, std::string& error);

}  // namespace calcframe::host
