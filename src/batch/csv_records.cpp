/*
 * Cuts CSV text into records and records into fields, and quotes fields for output. RecordSplitter
 * keeps its state from one Feed to the next, so a quoted field, a doubled quote or a CRLF may be
 * split between two pieces of input; Finish must follow the last piece to give out what is still
 * held. SplitFields and SplitFieldViews read a record by the same quoting rules, the first copying
 * each field, the second pointing into the record where it can. AppendField writes the quoting
 * that they undo.
 */
#include "batch/csv_records.h"

#include <cctype>
#include <cstring>

#include "batch/byte_search.h"

namespace calcframe::batch {

bool SafeDelimiter(char d) {
    // isalnum is undefined for negative values, which bytes above 127 are where char is signed.
    const unsigned char c = static_cast<unsigned char>(d);
    return !(std::isalnum(c) != 0 || d == '.' || d == '+' || d == '-' || d == '"' || d == '\r' || d == '\n' ||
             d == ' ' || d == '\0');
}

// Ties fall to the later tests: a tab must beat both others, a semicolon only the comma. Two tabs
// and two semicolons give ';', and a header with none of the three gives ','.
char DetectDelimiter(std::string_view header) {
    size_t comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (char c : header) {
        if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
        if (quoted) continue;
        comma += c == ',';
        semicolon += c == ';';
        tab += c == '\t';
    }
    if (tab > semicolon && tab > comma) return '\t';
    if (semicolon > comma) return ';';
    return ',';
}

// Only the first count entries belong to this record; later ones may hold text of an earlier,
// wider one. An empty record gives one empty field.
void SplitFields(std::string_view record, char delimiter, std::vector<std::string>& fields, size_t& count) {
    count = 0;
    size_t i = 0;
    for (;;) {
        if (count == fields.size()) fields.emplace_back();
        std::string& field = fields[count++];  // keeps its capacity from record to record
        field.clear();
        if (i < record.size() && record[i] == '"') {
            for (++i; i < record.size(); ++i) {
                if (record[i] != '"') {
                    field.push_back(record[i]);
                } else if (i + 1 < record.size() && record[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        }
        // The search starts after the closing quote, so delimiters inside the quotes are passed
        // over, and text after it joins the field: "ab"c reads as abc. After a trailing delimiter
        // i equals the record's size, which substr allows, and the last field is empty.
        const size_t end = record.find(delimiter, i);
        field.append(record.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        if (end == std::string_view::npos) return;
        i = end + 1;
    }
}

// The views hold only while the record's bytes and scratch stay unchanged. quoting runs parallel
// to fields. floor may lie before the record when those bytes are readable, which lets Find use a
// whole block on a short record; null means the record's own start.
void SplitFieldViews(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                     std::string& scratch, std::vector<unsigned char>& quoting, const char* floor) {
    fields.clear();
    quoting.clear();
    scratch.clear();
    const char* const begin = record.data();
    const char* const end = begin + record.size();
    if (floor == nullptr) floor = begin;
    const ByteSet delimiterOrQuote(delimiter, '"', '"', '"'), quote('"', '"', '"', '"');
    const char* p = begin;
    for (;;) {
        if (p != end && *p == '"') {
            const char* close = quote.Find(floor, p + 1, end);
            if (close != end && (close + 1 == end || close[1] == delimiter)) {  // "text": a view of it
                fields.emplace_back(p + 1, static_cast<size_t>(close - p - 1));
                quoting.push_back(1);
                if (close + 1 == end) return;
                // Skips the quote and the delimiter. If that was the record's last byte, p is now
                // end and the next round adds the empty last field.
                p = close + 2;
                continue;
            }
            // Doubled quotes or text after the closing quote: the field's text copied into scratch.
            scratch.reserve(record.size());  // never more: the views into it stay valid
            // Such fields lie one after another in scratch: for "a""b","c""d" the first is ab from
            // 0 and the second cd from 2.
            const size_t start = scratch.size();
            for (++p; p != end; ++p) {
                if (*p != '"') {
                    scratch.push_back(*p);
                } else if (p + 1 != end && p[1] == '"') {
                    scratch.push_back('"');
                    ++p;
                } else {
                    ++p;
                    break;
                }
            }
            const auto* next = static_cast<const char*>(std::memchr(p, delimiter, static_cast<size_t>(end - p)));
            scratch.append(p, next != nullptr ? next : end);
            fields.emplace_back(scratch.data() + start, scratch.size() - start);
            quoting.push_back(1);
            if (next == nullptr) return;
            p = next + 1;
            continue;
        }
        const char* at = delimiterOrQuote.Find(floor, p, end);
        const bool quoteInside = at != end && *at == '"';
        if (quoteInside) {  // a quote inside an unquoted field is its text
            // From the first quote on only the delimiter can end the field, so 5"x,7 gives 5"x and
            // then 7.
            const void* d = std::memchr(at, delimiter, static_cast<size_t>(end - at));
            at = d != nullptr ? static_cast<const char*>(d) : end;
        }
        fields.emplace_back(p, static_cast<size_t>(at - p));
        quoting.push_back(quoteInside ? 1 : 0);
        if (at == end) return;
        p = at + 1;
    }
}

// Line breaks need quotes because RecordSplitter would end the record there. a"b is written as
// "a""b"; an empty field adds nothing.
void AppendField(std::string& out, std::string_view field, char delimiter) {
    bool plain = true;
    for (char c : field) plain = plain && c != delimiter && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void RecordSplitter::Emit(Sink& sink, Status status, LineEnd lineEnd) {
    // An unterminated record stays so even when it is also too long.
    if (tooLong_ && status == Status::Complete) status = Status::TooLong;
    const std::string_view bytes = status == Status::Complete ? std::string_view(record_) : std::string_view();
    // bytes is a view of record_, which is cleared right after: a sink that needs the text later
    // must copy it.
    sink.OnRecord({bytes, recordLine_, status, quoteLine_, lineEnd});
    record_.clear();
    tooLong_ = false;
    pending_ = false;
    fieldStart_ = true;
    comment_ = false;
    recordLine_ = lineEnds_ + 1;
}

void RecordSplitter::Feed(std::string_view data, Sink& sink) {
    for (const char c : data) {
        // A CR's record waits for the next byte, perhaps in the next piece, to tell CRLF from a CR
        // alone. Its line end is already counted.
        if (crEnded_) {
            crEnded_ = false;
            Emit(sink, Status::Complete, c == '\n' ? LineEnd::CrLf : LineEnd::Cr);
            if (c == '\n') continue;  // the second half of the CRLF
        }
        // What a quote inside quotes means depends on the byte after it. The second of a pair is
        // handled here, not below, or it would count as a possible closing quote itself.
        if (quoted_ && quotePending_) {
            quotePending_ = false;
            if (c != '"') quoted_ = false;  // that was the closing quote: c is read as outside the field
        } else if (quoted_) {
            if (c == '"') quotePending_ = true;
            // Line breaks inside quotes don't end the record but still count as lines, a CRLF
            // once.
            if (c == '\r' || (c == '\n' && !afterCr_)) ++lineEnds_;
        }
        if (!quoted_ && (c == '\n' || c == '\r')) {
            afterCr_ = c == '\r';
            ++lineEnds_;
            if (c == '\r') {
                crEnded_ = true;
            } else {
                Emit(sink, Status::Complete, LineEnd::Lf);
            }
            continue;
        }
        afterCr_ = c == '\r';
        // pending_ is still false at a record's first byte. In a comment line quotes open nothing,
        // so a stray one can't swallow the lines after it.
        if (!pending_) comment_ = commentLines_ && c == '#';
        pending_ = true;
        if (!quoted_) {
            if (c == '"' && fieldStart_ && !comment_) {
                quoted_ = true;
                quoteLine_ = lineEnds_ + 1;
            }
            fieldStart_ = IsDelimiter(c);
        }
        // Only the storing stops: the quote state above goes on, so that the right line end closes
        // the record.
        if (tooLong_) continue;
        // With a limit of 4, abcd is kept whole and abcde is given out as TooLong, without text.
        if (record_.size() < max_) {
            record_.push_back(c);
        } else {
            tooLong_ = true;
            record_.clear();  // the capacity stays: at most the limit
        }
    }
}

void RecordSplitter::Finish(Sink& sink) {
    if (crEnded_) {
        crEnded_ = false;
        Emit(sink, Status::Complete, LineEnd::Cr);
    }
    // A quote still pending at the end of input was the closing one, so that record is complete.
    // After a final line end pending_ is false and no extra empty record follows.
    if (quoted_ && !quotePending_) {
        Emit(sink, Status::Unterminated, LineEnd::None);
    } else if (pending_) {
        Emit(sink, Status::Complete, LineEnd::None);
    }
    quoted_ = quotePending_ = afterCr_ = false;
}

}  // namespace calcframe::batch
