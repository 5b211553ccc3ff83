// CSV as spreadsheets and instruments write it: records, fields, the delimiter and the decimal mark.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calcframe::batch {

// How a file writes its fields and numbers; the output is written the same way.
struct CsvDialect {
    char delimiter = ',';  // ',', ';' or '\t'
    bool decimalComma = false;  // numbers written 0,45
};

// Whether the output can be read back with this delimiter: not a character numbers or results are
// written with (digits, letters, . + -), nor a quote, a blank or a line end.
bool SafeDelimiter(char delimiter);

// The delimiter a header line uses: the most frequent of tab, ';' and ',' outside quotes; ',' when none.
char DetectDelimiter(std::string_view header);

// Splits one whole record into its fields, quotes removed and doubled quotes made single. A quote
// opens a quoted field only at the field's start; text after the closing quote is kept as it is.
void SplitFields(std::string_view record, char delimiter, std::vector<std::string>& fields, size_t& count);

// The same fields as SplitFields, without copies: an unquoted field, and a quoted one without a doubled
// quote or text after its closing quote, is a view of the record; any other quoted field a view of
// `scratch` (quotes removed, doubled quotes made single), which the call reuses. For each field,
// `quoting` says whether it was quoted or holds a quote: the others hold nothing AppendField quotes. The
// record is as the splitters give it: a line break only inside a quoted field. The bytes from `floor`
// (at most record.data()) to the record's end may be read.
void SplitFieldViews(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                     std::string& scratch, std::vector<unsigned char>& quoting, const char* floor = nullptr);

// Appends `field`, quoted when it holds the delimiter, a quote or a line break.
void AppendField(std::string& out, std::string_view field, char delimiter);

// Cuts a byte stream into records. A line break (LF, CRLF or a lone CR) outside a quoted field ends a
// record. A record longer than the limit is not kept: it is reported, bytes dropped, and the stream
// goes on after it, so memory stays bounded by the limit however long a line is.
class RecordSplitter {
public:
    enum class Status { Complete, TooLong, Unterminated };
    enum class LineEnd { None, Lf, CrLf, Cr };  // what ended the record: none at the end of the input
    struct Record {
        std::string_view bytes;  // empty unless Complete
        long long line;  // the input line the record starts on, from 1
        Status status;
        long long quoteLine;  // for Unterminated: the line the open quoted field starts on
        LineEnd lineEnd;
    };
    class Sink {
    public:
        virtual void OnRecord(const Record& record) = 0;

    protected:
        ~Sink() = default;
    };

    explicit RecordSplitter(size_t maxRecordBytes) : max_(maxRecordBytes) {}

    // 0 (until the header is read): any of ',', ';' and tab starts a field, for the quote rule.
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    // Until the header is read: a record whose first byte is # is a comment line, which its line break
    // ends whatever quotes it holds.
    void SetCommentLines(bool on) { commentLines_ = on; }

    void Feed(std::string_view data, Sink& sink);
    // The end of the input: a last record without a line break, or a quoted field never closed.
    void Finish(Sink& sink);

private:
    bool IsDelimiter(char c) const { return delimiter_ != 0 ? c == delimiter_ : c == ',' || c == ';' || c == '\t'; }
    void Emit(Sink& sink, Status status, LineEnd lineEnd);

    size_t max_;
    char delimiter_ = 0;
    std::string record_;
    bool tooLong_ = false;
    bool quoted_ = false;  // inside a quoted field
    bool quotePending_ = false;  // a quote inside a quoted field: the closing one, or the first of two
    bool fieldStart_ = true;
    bool commentLines_ = false;
    bool comment_ = false;  // the record is a comment line: no quote opens a field
    bool afterCr_ = false;  // the last byte was a CR, so an LF now completes a CRLF
    bool crEnded_ = false;  // a CR outside quotes ended a record, emitted once the next byte tells CRLF from CR
    bool pending_ = false;  // bytes of an unfinished record were read
    long long lineEnds_ = 0;  // line breaks read so far
    long long recordLine_ = 1;
    long long quoteLine_ = 0;
};

}  // namespace calcframe::batch
