#include "spectrum_lines.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "batch/batch_layout.h"
#include "platform.h"

namespace calcframe::host {
namespace {

constexpr std::size_t kLongestRecord = std::size_t{64} << 20;  // a wide row of 1-nm values is some 10 KiB
constexpr std::size_t kReadBytes = std::size_t{1} << 16;

// Takes the records the scanner found in `text` into `lines`; false with the reason for a record that
// is overlong or never closes its quote.
bool TakeRecords(std::string& text, RecordScanner& scanner, std::vector<RecordScanner::Span>& spans,
                 std::vector<SpectrumLine>& lines, std::string& error) {
    for (const RecordScanner::Span& r : spans) {
        if (r.status == RecordScanner::Status::TooLong) {
            error = "line " + std::to_string(r.line) + " is longer than " + SizeText(kLongestRecord);
            return false;
        }
        if (r.status == RecordScanner::Status::Unterminated) {
            error = "line " + std::to_string(r.quoteLine) + ": a quoted field is never closed";
            return false;
        }
        lines.push_back({text.substr(r.offset, r.size), r.line, r.lineEnd});
    }
    spans.clear();
    text.erase(0, scanner.Unfinished());
    scanner.Shift(scanner.Unfinished());
    if (scanner.Overlong()) {  // an endless line (/dev/zero): stopped at the limit, not at its end
        error = "line " + std::to_string(lines.empty() ? 1 : lines.back().line + 1) + " is longer than " +
                SizeText(kLongestRecord);
        return false;
    }
    return true;
}

}  // namespace

LineReader::LineReader(const InputFile& input) : input_(input), scanner_(kLongestRecord), buffer_(kReadBytes) {
    scanner_.SetCommentLines(true);
}

bool LineReader::Take(std::vector<SpectrumLine>& lines, std::size_t most, std::string& error) {
    while (!done_ && lines.size() < most) {
        if (!TakeSome(lines, error)) return false;
    }
    return true;
}

bool LineReader::TakeSome(std::vector<SpectrumLine>& lines, std::string& error) {
    const long got = platform::ReadSome(input_.stream, buffer_.data(), buffer_.size());
    if (got < 0) {
        error = "cannot read " + input_.name + ": " + platform::ErrorText(errno);
        return false;
    }
    done_ = got == 0;
    const bool decoded =
        done_ ? decoder_.Finish(text_, error)
              : decoder_.Feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)), text_, error);
    if (decoded) {
        if (done_) {
            scanner_.Finish(text_, spans_);
        } else {
            scanner_.Scan(text_, spans_);
        }
        if (TakeRecords(text_, scanner_, spans_, lines, error)) return true;
    }
    error = input_.name + ": " + error;
    return false;
}

bool ReadLines(const InputFile& input, std::vector<SpectrumLine>& lines, bool& byteOrderMark, std::string& error) {
    LineReader reader(input);
    if (!reader.Take(lines, SIZE_MAX, error)) return false;
    byteOrderMark = reader.ByteOrderMark();
    return true;
}

}  // namespace calcframe::host
