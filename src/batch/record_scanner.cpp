#include "batch/record_scanner.h"

#include <cstdint>

namespace calcframe::batch {

bool RecordScanner::FieldStartsAt(std::string_view text, size_t i) const {
    if (recordEmpty_) return true;
    return IsDelimiter(i > 0 ? text[i - 1] : lastByte_);
}

void RecordScanner::Emit(std::vector<Span>& out, size_t end, Status status, LineEnd lineEnd) {
    if (tooLong_ && status == Status::Complete) status = Status::TooLong;
    const bool complete = status == Status::Complete && end - recordBegin_ <= max_;
    if (status == Status::Complete && !complete) status = Status::TooLong;
    out.push_back({recordBegin_, complete ? end - recordBegin_ : 0, recordLine_, status, quoteLine_, lineEnd});
    tooLong_ = false;
    recordEmpty_ = true;
    recordLine_ = lineEnds_ + 1;
}

void RecordScanner::Restart(long long line) {
    scanned_ = recordBegin_ = ended_ = 0;
    recordEmpty_ = true;
    lastByte_ = 0;
    quoted_ = afterCr_ = tooLong_ = false;
    lineEnds_ = line - 1;
    recordLine_ = line;
    quoteLine_ = 0;
}

void RecordScanner::Scan(std::string_view text, std::vector<Span>& out, size_t most) { Run(text, out, false, most); }

void RecordScanner::Finish(std::string_view text, std::vector<Span>& out) {
    Run(text, out, true, SIZE_MAX);
    if (quoted_) {
        Emit(out, scanned_, Status::Unterminated, LineEnd::None);
    } else if (!recordEmpty_) {
        Emit(out, scanned_, Status::Complete, LineEnd::None);
    }
    recordBegin_ = scanned_;
    quoted_ = afterCr_ = false;
}

void RecordScanner::Run(std::string_view text, std::vector<Span>& out, bool atEnd, size_t most) {
    const char* b = text.data();
    const size_t n = text.size();
    const size_t stop = most == SIZE_MAX ? SIZE_MAX : out.size() + most;
    size_t i = scanned_;
    while (i < n && out.size() < stop) {
        if (quoted_) {
            // Inside a quoted field everything up to the next quote is data, line breaks too.
            const size_t quote = static_cast<size_t>(quote_.Find(b, b + i, b + n) - b);
            for (size_t k = i; k < quote;) {  // its line breaks still count as lines, for the messages
                const size_t e = static_cast<size_t>(lineBreaks_.Find(b, b + k, b + quote) - b);
                if (e > k) afterCr_ = false;  // ordinary bytes before it
                if (e == quote) break;
                if (b[e] == '\r' || !afterCr_) ++lineEnds_;  // a CR, or an LF not after a CR
                afterCr_ = b[e] == '\r';
                k = e + 1;
            }
            i = quote;
            if (i == n || (i + 1 == n && !atEnd)) break;  // a quote last: closing or doubled, the next byte says
            afterCr_ = false;
            if (i + 1 < n && b[i + 1] == '"') {
                i += 2;  // a doubled quote: data
            } else {
                quoted_ = false;  // the closing quote: what follows is read outside
                ++i;
            }
            continue;
        }
        const size_t from = i;
        i = static_cast<size_t>(specials_.Find(b, b + i, b + n) - b);
        if (i == n) {
            recordEmpty_ = recordEmpty_ && i == from;
            break;
        }
        const char c = b[i];
        if (c == '"') {
            recordEmpty_ = recordEmpty_ && i == from;
            const bool comment = commentLines_ && !tooLong_ && b[recordBegin_] == '#';  // its quotes are text
            if (!comment && FieldStartsAt(text, i)) {
                quoted_ = true;
                afterCr_ = false;
                quoteLine_ = lineEnds_ + 1;
            }
            recordEmpty_ = false;
            ++i;
            continue;
        }
        if (c == '\n') {
            ++lineEnds_;
            Emit(out, i, Status::Complete, LineEnd::Lf);
            recordBegin_ = ended_ = ++i;
            continue;
        }
        if (i + 1 == n && !atEnd) break;  // a CR last: CRLF or CR, the next byte says
        const bool crlf = i + 1 < n && b[i + 1] == '\n';
        ++lineEnds_;
        Emit(out, i, Status::Complete, crlf ? LineEnd::CrLf : LineEnd::Cr);
        i += crlf ? 2 : 1;
        recordBegin_ = ended_ = i;
    }
    scanned_ = i;
    if (i > 0) lastByte_ = b[i - 1];
    // An overlong record keeps no bytes: memory stays bounded by the limit and one piece of input.
    if (!tooLong_ && !recordEmpty_ && scanned_ - recordBegin_ > max_) tooLong_ = true;
    if (tooLong_) recordBegin_ = scanned_;
}

}  // namespace calcframe::batch
