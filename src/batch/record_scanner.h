// Cuts CSV text into records in place: the same records as RecordSplitter, as spans of the caller's
// buffer instead of copies, found by skipping ordinary bytes sixteen at a time. The batch reads
// its input with it; RecordSplitter stays the plain, byte-by-byte reference it is tested against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "batch/byte_search.h"
#include "batch/csv_records.h"

namespace calcframe::batch {

class RecordScanner {
public:
    using Status = RecordSplitter::Status;
    using LineEnd = RecordSplitter::LineEnd;
    struct Span {
        size_t offset, size;  // in the buffer; size 0 unless Complete
        long long line;  // the input line the record starts on, from 1
        Status status;
        long long quoteLine;  // for Unterminated: the line the open quoted field starts on
        LineEnd lineEnd;
    };

    explicit RecordScanner(size_t maxRecordBytes) : max_(maxRecordBytes) {}

    // 0 (until the header is read): any of ',', ';' and tab starts a field, for the quote rule.
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    // As RecordSplitter's: until the header, a record starting with # ends at its line break.
    void SetCommentLines(bool on) { commentLines_ = on; }

    // Scans the bytes of `text` after those scanned before (text grows by appending) and appends the
    // records they complete to `out`, stopping after `most` of them (the reader takes the lines before
    // the header one at a time: the header sets the delimiter for what follows).
    void Scan(std::string_view text, std::vector<Span>& out, size_t most = SIZE_MAX);
    // The end of the input: a last record without a line break, or a quoted field never closed.
    void Finish(std::string_view text, std::vector<Span>& out);

    // Where the unfinished record's kept bytes start: what is before it belongs to finished records (or
    // to an overlong record's dropped bytes) and may go.
    [[nodiscard]] size_t Unfinished() const { return recordBegin_; }
    // The caller removed text[0, count): every position moves down by count.
    void Shift(size_t count) {
        recordBegin_ -= count;
        scanned_ -= count;
        ended_ = ended_ > count ? ended_ - count : 0;
    }
    // Starts again at a record's first byte, the buffer's first, on input line `line`: the state a chunk
    // cut at a line end is scanned from, and the writer's scan from where a chunk's last record ended.
    void Restart(long long line);
    // Whether the unfinished record is past the limit, its bytes dropped as they come.
    [[nodiscard]] bool Overlong() const { return tooLong_; }
    // Whether the scan stands inside a quoted field, and the line the unfinished record starts on.
    [[nodiscard]] bool InQuotes() const { return quoted_; }
    [[nodiscard]] long long UnfinishedLine() const { return recordLine_; }
    // Where the last record found ended, past its line end (0 before any): the unfinished record starts
    // there even when its bytes were dropped as overlong.
    [[nodiscard]] size_t Ended() const { return ended_; }

private:
    bool IsDelimiter(char c) const { return delimiter_ != 0 ? c == delimiter_ : c == ',' || c == ';' || c == '\t'; }
    void Run(std::string_view text, std::vector<Span>& out, bool atEnd, size_t most);
    void Emit(std::vector<Span>& out, size_t end, Status status, LineEnd lineEnd);
    // Whether a quote at `i` opens a quoted field: at the record's first byte, or after a delimiter.
    bool FieldStartsAt(std::string_view text, size_t i) const;

    size_t max_;
    char delimiter_ = 0;
    bool commentLines_ = false;
    const ByteSet specials_{'\n', '\r', '"', '"'};  // what ends a record or opens a quoted field
    const ByteSet lineBreaks_{'\r', '\n', '\n', '\n'};
    const ByteSet quote_{'"', '"', '"', '"'};
    size_t scanned_ = 0;  // bytes of the buffer scanned
    size_t recordBegin_ = 0;  // the unfinished record's first kept byte
    size_t ended_ = 0;  // just past the last record's line end
    bool recordEmpty_ = true;  // no byte of the unfinished record seen yet (it may have been dropped)
    char lastByte_ = 0;  // the byte before scanned_, when that byte is no longer in the buffer
    // A quote inside a quoted field, or a CR, as the buffer's last byte waits for the next byte to tell
    // closing from doubled, CRLF from CR: scanned_ stops before it.
    bool quoted_ = false;
    bool afterCr_ = false;  // inside quotes, the last byte was a CR (a following LF is the same line end)
    bool tooLong_ = false;
    long long lineEnds_ = 0;
    long long recordLine_ = 1;
    long long quoteLine_ = 0;
};

}  // namespace calcframe::batch
