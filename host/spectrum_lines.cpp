#include "spectrum_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <system_error>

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

LineReader::LineReader(const InputFile& input)
    : input_(input), scanner_(kLongestRecord), buffer_(kReadBytes), size_(platform::BytesLeft(input.stream)) {
    scanner_.SetCommentLines(true);
}

bool LineReader::Take(std::vector<SpectrumLine>& lines, std::size_t most, std::string& error, std::size_t mostBytes) {
    std::size_t bytes = 0;
    for (std::size_t counted = lines.size(); !done_ && lines.size() < most && bytes < mostBytes;) {
        if (!TakeSome(lines, error)) return false;
        for (; counted < lines.size(); ++counted) bytes += lines[counted].bytes.size();
    }
    return true;
}

long long LineReader::TextLeft() const {
    if (done_) return 0;
    if (size_ < 0 || bytesIn_ == 0) return -1;
    const double decoded = static_cast<double>(textOut_) / static_cast<double>(bytesIn_);
    return static_cast<long long>(text_.size()) +
           static_cast<long long>(static_cast<double>(std::max(size_ - bytesIn_, 0LL)) * decoded);
}

bool LineReader::TakeSome(std::vector<SpectrumLine>& lines, std::string& error) {
    const long got = platform::ReadSome(input_.stream, buffer_.data(), buffer_.size());
    if (got < 0) {
        error = "cannot read " + input_.name + ": " + platform::ErrorText(errno);
        return false;
    }
    done_ = got == 0;
    bytesIn_ += got;
    const std::size_t before = text_.size();
    const bool decoded =
        done_ ? decoder_.Finish(text_, error)
              : decoder_.Feed(std::string_view(buffer_.data(), static_cast<std::size_t>(got)), text_, error);
    if (decoded) {
        textOut_ += static_cast<long long>(text_.size() - before);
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

std::future<bool> ReadAhead(LineReader& reader, std::vector<SpectrumLine>& lines, std::size_t most,
                            std::size_t mostBytes, std::string& error) {
    const auto take = [&reader, &lines, most, mostBytes, &error] { return reader.Take(lines, most, error, mostBytes); };
    try {
        return std::async(std::launch::async, take);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, take);
    }
}

bool ReadLongRest(LineReader& reader, WorkerPool& pool, SpectrumTable& table, std::string& error) {
    constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
    std::vector<SpectrumLine> lines;
    while (!reader.Done()) {
        lines.clear();
        if (!reader.Take(lines, SIZE_MAX, error, kBlockBytes) || !ReadLongRows(lines, 0, &pool, table, error)) {
            return false;
        }
    }
    return true;
}

bool ReadLines(const InputFile& input, std::vector<SpectrumLine>& lines, bool& byteOrderMark, std::string& error) {
    LineReader reader(input);
    if (!reader.Take(lines, SIZE_MAX, error)) return false;
    byteOrderMark = reader.ByteOrderMark();
    return true;
}

}  // namespace calcframe::host
