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

// False with the reason for a record that is overlong or never closes its quote.
bool Readable(const RecordScanner::Span& r, std::string& error) {
    if (r.status == RecordScanner::Status::TooLong) {
        error = "line " + std::to_string(r.line) + " is longer than " + SizeText(kLongestRecord);
        return false;
    }
    if (r.status == RecordScanner::Status::Unterminated) {
        error = "line " + std::to_string(r.quoteLine) + ": a quoted field is never closed";
        return false;
    }
    return true;
}

// An endless line (/dev/zero) is stopped at the limit, not at its end.
bool NotOverlong(const RecordScanner& scanner, long long line, std::string& error) {
    if (!scanner.Overlong()) return true;
    error = "line " + std::to_string(line) + " is longer than " + SizeText(kLongestRecord);
    return false;
}

// Takes the records the scanner found in `text` into `lines`; false with the reason for a record that
// is overlong or never closes its quote.
bool TakeRecords(std::string& text, RecordScanner& scanner, std::vector<RecordScanner::Span>& spans,
                 std::vector<SpectrumLine>& lines, std::string& error) {
    for (const RecordScanner::Span& r : spans) {
        if (!Readable(r, error)) return false;
        lines.push_back({text.substr(r.offset, r.size), r.line, r.lineEnd});
    }
    spans.clear();
    text.erase(0, scanner.Unfinished());
    scanner.Shift(scanner.Unfinished());
    return NotOverlong(scanner, lines.empty() ? 1 : lines.back().line + 1, error);
}

}  // namespace

LineReader::LineReader(const InputFile& input)
    : input_(input), scanner_(kLongestRecord), buffer_(kReadBytes), size_(platform::BytesLeft(input.stream)) {
    scanner_.SetCommentLines(true);
    if (input.id.kind == platform::FileKind::Regular) prefetch_ = std::make_unique<PrefetchedInput>(input.stream);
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
    const std::size_t before = lines.size();
    if (!ScanSome(error)) return false;
    const bool taken = TakeRecords(text_, scanner_, spans_, lines, error);
    recordsOut_ += static_cast<long long>(lines.size() - before);
    if (!taken) Refused(error);
    return taken;
}

bool LineReader::ScanSome(std::string& error) {
    std::string_view piece;
    const long got = prefetch_ != nullptr ? prefetch_->Next(buffer_.size(), piece)
                                          : platform::ReadSome(input_.stream, buffer_.data(), buffer_.size());
    if (prefetch_ == nullptr && got > 0) piece = std::string_view(buffer_.data(), static_cast<std::size_t>(got));
    if (got < 0) {
        error = "cannot read " + input_.name + ": " + platform::ErrorText(errno);
        return false;
    }
    done_ = got == 0;
    bytesIn_ += got;
    const std::size_t before = text_.size();
    const bool decoded = done_ ? decoder_.Finish(text_, error) : decoder_.Feed(piece, text_, error);
    if (!decoded) {
        Refused(error);
        return false;
    }
    textOut_ += static_cast<long long>(text_.size() - before);
    if (done_) {
        scanner_.Finish(text_, spans_);
    } else {
        scanner_.Scan(text_, spans_);
    }
    return true;
}

// The text scanned becomes the block's, the unfinished record's bytes going on in the reader's text.
bool LineReader::TakeBlock(LineBlock& block, std::size_t most, std::size_t mostBytes, std::string& error) {
    block.records.clear();
    // Room for a block's text at once, judged once from the records before: grown by doubling, its
    // copies and fresh pages held up the first blocks (and judged anew, it doubled the room now and then).
    if (blockRoom_ == 0 && recordsOut_ > 0) {
        const double each = static_cast<double>(textOut_) / static_cast<double>(recordsOut_);
        blockRoom_ =
            static_cast<std::size_t>(std::min(each * static_cast<double>(most), static_cast<double>(mostBytes))) +
            2 * kReadBytes;
    }
    text_.reserve(blockRoom_);
    // A block ends after its records' bytes reach mostBytes, and always holds a record unless at the end.
    while (!done_ && (spans_.empty() || (spans_.size() < most && scanner_.Unfinished() < mostBytes))) {
        if (!ScanSome(error)) return false;
        if (!NotOverlong(scanner_, scanner_.UnfinishedLine(), error)) {
            Refused(error);
            return false;
        }
    }
    for (const RecordScanner::Span& r : spans_) {
        if (!Readable(r, error)) {
            Refused(error);
            return false;
        }
    }
    const std::size_t cut = scanner_.Unfinished();
    block.text.swap(text_);
    text_.assign(block.text, cut, std::string::npos);
    block.text.resize(cut);
    scanner_.Shift(cut);
    block.records.swap(spans_);
    spans_.clear();
    recordsOut_ += static_cast<long long>(block.records.size());
    return true;
}

std::future<bool> ReadAhead(LineReader& reader, LineBlock& block, std::size_t most, std::size_t mostBytes,
                            std::string& error) {
    const auto take = [&reader, &block, most, mostBytes, &error] {
        return reader.TakeBlock(block, most, mostBytes, error);
    };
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
