// The host's CSV reading from inside: the record splitter fed in arbitrary pieces, fields written and
// read back, and the delimiter a header shows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "batch/csv_records.h"
#include "batch/input_text.h"
#include "batch/record_scanner.h"

namespace calcframe::batch {
namespace {

struct Seen {
    std::string bytes;
    long long line;
    RecordSplitter::Status status;
    long long quoteLine;
    bool operator==(const Seen& o) const {
        return bytes == o.bytes && line == o.line && status == o.status && quoteLine == o.quoteLine;
    }
};

void PrintTo(const Seen& s, std::ostream* os) {
    *os << ::testing::PrintToString(s.bytes) << " line " << s.line << " status " << static_cast<int>(s.status)
        << " quote line " << s.quoteLine;
}

class Collect : public RecordSplitter::Sink {
public:
    explicit Collect(RecordSplitter& splitter) : splitter_(splitter) {}
    void OnRecord(const RecordSplitter::Record& r) override {
        records.push_back({std::string(r.bytes), r.line, r.status,
                           r.status == RecordSplitter::Status::Unterminated ? r.quoteLine : 0});
        if (records.size() == 1) {  // as the batch reader does after the header
            splitter_.SetDelimiter(',');
            splitter_.SetCommentLines(false);
        }
    }
    std::vector<Seen> records;

private:
    RecordSplitter& splitter_;
};

std::vector<Seen> Split(const std::string& text, size_t limit, const std::vector<size_t>& cuts = {},
                        bool comments = false) {
    RecordSplitter splitter(limit);
    splitter.SetCommentLines(comments);
    Collect sink(splitter);
    size_t at = 0;
    for (size_t cut : cuts) {
        splitter.Feed(std::string_view(text).substr(at, cut - at), sink);
        at = cut;
    }
    splitter.Feed(std::string_view(text).substr(at), sink);
    splitter.Finish(sink);
    return sink.records;
}

using S = RecordSplitter::Status;

TEST(CsvRecords, LineEndsQuotesAndLimits) {
    const struct {
        const char* name;
        std::string text;
        size_t limit;
        std::vector<Seen> records;
    } cases[] = {
        {"LF, CRLF, CR",
         "a\nb\r\nc\rd",
         100,
         {{"a", 1, S::Complete, 0}, {"b", 2, S::Complete, 0}, {"c", 3, S::Complete, 0}, {"d", 4, S::Complete, 0}}},
        {"blank lines are records",
         "a\n\n\r\n\rb\n",
         100,
         {{"a", 1, S::Complete, 0},
          {"", 2, S::Complete, 0},
          {"", 3, S::Complete, 0},
          {"", 4, S::Complete, 0},
          {"b", 5, S::Complete, 0}}},
        {"line breaks inside quotes",
         "h\n\"x\ny\r\nz\",1\n2\n",
         100,
         {{"h", 1, S::Complete, 0}, {"\"x\ny\r\nz\",1", 2, S::Complete, 0}, {"2", 5, S::Complete, 0}}},
        {"a doubled quote stays inside",
         "h\n\"a\"\"\nb\"\n",
         100,
         {{"h", 1, S::Complete, 0}, {"\"a\"\"\nb\"", 2, S::Complete, 0}}},
        {"a quote mid-field is text",
         "h\nab\"c\nd\n",
         100,
         {{"h", 1, S::Complete, 0}, {"ab\"c", 2, S::Complete, 0}, {"d", 3, S::Complete, 0}}},
        {"never closed",
         "h\n1\n\"2\n3\n",
         100,
         {{"h", 1, S::Complete, 0}, {"1", 2, S::Complete, 0}, {"", 3, S::Unterminated, 3}}},
        {"closed at the very end", "h\n\"2\"", 100, {{"h", 1, S::Complete, 0}, {"\"2\"", 2, S::Complete, 0}}},
        {"too long, then on",
         "h\n123456789\n12\n",
         4,
         {{"h", 1, S::Complete, 0}, {"", 2, S::TooLong, 0}, {"12", 3, S::Complete, 0}}},
        {"exactly the limit", "h\n1234\n", 4, {{"h", 1, S::Complete, 0}, {"1234", 2, S::Complete, 0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Split(c.text, c.limit), c.records) << c.name;
    }
}

// However the input is cut into reads, the records are the same: a CRLF, a doubled quote or a
// record may straddle any boundary.
TEST(CsvRecords, PiecesGiveTheSameRecords) {
    std::mt19937_64 random(11);
    const char alphabet[] = {'a', '1', ',', ';', '"', '"', '\n', '\r', ' ', '\t'};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const size_t length = random() % 60;
        for (size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % sizeof alphabet]);
        const size_t limit = 1 + random() % 12;
        std::vector<size_t> cuts;
        for (size_t at = 0; text.size() > 0 && (at = at + 1 + random() % 7) < text.size();) cuts.push_back(at);
        EXPECT_EQ(Split(text, limit, cuts), Split(text, limit)) << "round " << round;
        std::vector<size_t> everyByte;
        for (size_t i = 1; i < text.size(); ++i) everyByte.push_back(i);
        EXPECT_EQ(Split(text, limit, everyByte), Split(text, limit)) << "round " << round;
    }
}

// A field written by AppendField reads back as itself, whatever it holds.
TEST(CsvRecords, FieldsRoundTrip) {
    std::mt19937_64 random(12);
    const char alphabet[] = {'a', ',', ';', '\t', '"', '\n', '\r', ' '};
    for (char delimiter : {',', ';', '\t'}) {
        for (int round = 0; round < 500; ++round) {
            std::vector<std::string> fields(1 + random() % 5);
            std::string record;
            for (size_t f = 0; f < fields.size(); ++f) {
                for (size_t i = random() % 6; i > 0; --i) fields[f].push_back(alphabet[random() % sizeof alphabet]);
                if (f > 0) record.push_back(delimiter);
                AppendField(record, fields[f], delimiter);
            }
            std::vector<std::string> read;
            size_t count = 0;
            SplitFields(record, delimiter, read, count);
            read.resize(count);
            EXPECT_EQ(read, fields) << record;
        }
    }
}

TEST(CsvRecords, TheHeaderShowsTheDelimiter) {
    const struct {
        const char* header;
        char delimiter;
    } cases[] = {
        {"x,y", ','},
        {"x;y;white", ';'},
        {"x\ty", '\t'},
        {"x", ','},
        {"\"a;b;c\",x,y", ','},
        {"x;y,z", ','},  // a tie: the comma
        {"id\tx\ty;note", '\t'},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectDelimiter(c.header), c.delimiter) << c.header;
}

// Each record says what ended it, however the input is cut: the batch writes every line with the
// first line's end.
TEST(CsvRecords, EachRecordSaysItsLineEnd) {
    using E = RecordSplitter::LineEnd;
    class Ends : public RecordSplitter::Sink {
    public:
        void OnRecord(const RecordSplitter::Record& r) override { ends.push_back(r.lineEnd); }
        std::vector<E> ends;
    };
    const std::string text = "a\nb\r\nc\rd\r\r\n\"e\r\nf\"\r\ng";
    const std::vector<E> expected = {E::Lf, E::CrLf, E::Cr, E::Cr, E::CrLf, E::CrLf, E::None};
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        RecordSplitter splitter(100);
        Ends sink;
        splitter.Feed(std::string_view(text).substr(0, cut), sink);
        splitter.Feed(std::string_view(text).substr(cut), sink);
        splitter.Finish(sink);
        EXPECT_EQ(sink.ends, expected) << "cut at " << cut;
    }
}

// The decoder gives the same UTF-8 text however the bytes arrive, tells a workbook from its first
// bytes, and converts UTF-16 of both byte orders, surrogate pairs and broken halves included.
TEST(CsvRecords, InputTextDecodesWhatSpreadsheetsSave) {
    const struct {
        const char* name;
        std::string bytes, text;
        bool mark, ok;
    } cases[] = {
        {"plain UTF-8", "x,y\n", "x,y\n", false, true},
        {"UTF-8 with its mark", "\xEF\xBB\xBFx\n", "x\n", true, true},
        {"a mark alone", "\xEF\xBB\xBF", "", true, true},
        {"almost a mark", "\xEF\xBB", "\xEF\xBB", false, true},
        {"UTF-16LE", std::string("\xFF\xFEx\0\xFC\0\n\0", 8), "x\xC3\xBC\n", true, true},
        {"UTF-16BE", std::string("\xFE\xFF\0x\0\xFC\0\n", 8), "x\xC3\xBC\n", true, true},
        {"a surrogate pair", std::string("\xFF\xFE\x3D\xD8\x08\xDE", 6), "\xF0\x9F\x98\x88", true, true},
        {"a lone high surrogate", std::string("\xFF\xFE\x3D\xD8x\0", 6), "\xEF\xBF\xBDx", true, true},
        {"a lone low surrogate", std::string("\xFF\xFE\x08\xDEx\0", 6), "\xEF\xBF\xBDx", true, true},
        {"an odd last byte", std::string("\xFF\xFEx\0y", 5), "x\xEF\xBF\xBD", true, true},
        {"a zip: .xlsx or .ods", std::string("PK\x03\x04\x14\0", 6), "", false, false},
        {"an OLE2 file: .xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", "", false, false},
        {"PK is text enough", "PK,x,y\n", "PK,x,y\n", false, true},
    };
    for (const auto& c : cases) {
        for (size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            InputText decoder;
            std::string text, error;
            const bool ok = decoder.Feed(std::string_view(c.bytes).substr(0, cut), text, error) &&
                            decoder.Feed(std::string_view(c.bytes).substr(cut), text, error) &&
                            decoder.Finish(text, error);
            EXPECT_EQ(ok, c.ok) << c.name << ", cut at " << cut;
            if (!ok) {
                EXPECT_NE(error.find("spreadsheet workbook"), std::string::npos) << c.name;
                continue;
            }
            EXPECT_EQ(text, c.text) << c.name << ", cut at " << cut;
            EXPECT_EQ(decoder.HadByteOrderMark(), c.mark) << c.name;
        }
    }
}

// The in-place scanner finds RecordSplitter's records, to the byte, on random text made of the bytes
// that matter (quotes, line breaks, delimiters), cut into random pieces, with random record limits,
// the buffer kept whole or trimmed after every piece as the batch reader trims it.
TEST(CsvRecords, TheScannerFindsTheSplittersRecords) {
    std::mt19937_64 random(31);
    const char alphabet[] = {'a', 'b', ',', ';', '\t', '"', '"', '\r', '\n', ' ', '1', '#'};
    long records = 0;
    for (int n = 0; n < 20000; ++n) {
        const bool comments = n % 2 == 0;  // the reader's rule before the header: a # line is a line
        std::string text(random() % 120, 'a');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        const size_t limit = 2 + random() % 40;
        std::vector<size_t> cuts;
        for (size_t k = random() % 5; k > 0 && !text.empty(); --k) cuts.push_back(random() % (text.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        const std::vector<Seen> expected = Split(text, limit, cuts, comments);
        for (const bool trim : {false, true}) {
            RecordScanner scanner(limit);
            scanner.SetCommentLines(comments);
            std::vector<RecordScanner::Span> spans;
            std::vector<Seen> got;
            std::string buffer;
            size_t at = 0;
            auto take = [&] {
                for (const RecordScanner::Span& s : spans) {
                    got.push_back({buffer.substr(s.offset, s.size), s.line, s.status,
                                   s.status == RecordSplitter::Status::Unterminated ? s.quoteLine : 0});
                    if (got.size() == 1) {  // as the reader does after the header
                        scanner.SetDelimiter(',');
                        scanner.SetCommentLines(false);
                    }
                }
                spans.clear();
                if (trim) {
                    const size_t drop = scanner.Unfinished();
                    buffer.erase(0, drop);
                    scanner.Shift(drop);
                }
            };
            // Until the first record (the header) is in, one record at a time, as the reader takes them.
            auto scan = [&] {
                do {
                    scanner.Scan(buffer, spans, got.empty() ? 1 : SIZE_MAX);
                    const bool more = got.empty() && !spans.empty();
                    take();
                    if (!more) break;
                } while (true);
            };
            for (size_t cut : cuts) {
                buffer.append(text, at, cut - at);
                at = cut;
                scan();
            }
            buffer.append(text, at, std::string::npos);
            scan();
            scanner.Finish(buffer, spans);
            take();
            ASSERT_EQ(got, expected) << "text " << ::testing::PrintToString(text) << ", limit " << limit
                                     << (trim ? ", trimmed" : "");
        }
        records += static_cast<long>(expected.size());
    }
    EXPECT_GT(records, 100000);
}

// A chunk the reader cut at a line end is scanned from a record's start outside quotes: restarted at
// any record's end, on the bytes from there to anywhere, the scanner finds the records one scan of the
// whole text finds there (a CR last waits for the byte after it), ends where the last of them ends and
// stands on the next one's line; on random text of quotes, line breaks, delimiters and '#', with
// records over the limit.
TEST(CsvRecords, ARestartAtARecordsEndFindsTheSameRecords) {
    std::mt19937_64 random(41);
    const char alphabet[] = {'a', ',', ';', '"', '"', '\n', '\n', '\r', ' ', '#'};
    long restarts = 0;
    for (int n = 0; n < 10000; ++n) {
        std::string text(random() % 200, 'a');
        for (char& c : text) c = random() % 3 == 0 ? 'a' : alphabet[random() % sizeof alphabet];
        const size_t limit = 4 + random() % 60;
        const char delimiter = random() % 2 == 0 ? ',' : ';';
        RecordScanner whole(limit);
        whole.SetDelimiter(delimiter);
        std::vector<RecordScanner::Span> all;
        whole.Scan(text, all);
        struct End {
            size_t at;  // past the record's line end
            long long nextLine;
        };
        // Where each record of the whole scan ends, taken one record at a time.
        RecordScanner stepper(limit);
        stepper.SetDelimiter(delimiter);
        std::vector<End> ends = {{0, 1}};
        for (std::vector<RecordScanner::Span> one; stepper.Scan(text, one, 1), !one.empty(); one.clear()) {
            ends.push_back({stepper.Ended(), stepper.UnfinishedLine()});
        }
        ASSERT_EQ(ends.size(), all.size() + 1);
        RecordScanner piece(limit);  // one for all the pieces, as the writer's is: a restart forgets the last
        piece.SetDelimiter(delimiter);
        for (size_t k = 0; k < ends.size(); ++k) {
            const size_t from = ends[k].at;
            const size_t to = from + random() % (text.size() - from + 1);
            piece.Restart(ends[k].nextLine);
            std::vector<RecordScanner::Span> got;
            piece.Scan(std::string_view(text).substr(from, to - from), got);
            size_t found = k;  // the records of the whole scan that end within the piece
            while (found < all.size() && ends[found + 1].at <= to &&
                   !(ends[found + 1].at == to && text[to - 1] == '\r'))
                ++found;
            ASSERT_EQ(got.size(), found - k) << ::testing::PrintToString(text) << " from " << from << " to " << to;
            for (size_t i = 0; i < got.size(); ++i) {
                const RecordScanner::Span& w = all[k + i];
                EXPECT_EQ(got[i].line, w.line);
                EXPECT_EQ(got[i].status, w.status);
                EXPECT_EQ(got[i].lineEnd, w.lineEnd);
                if (w.status == RecordSplitter::Status::Complete) {
                    EXPECT_EQ(text.substr(from + got[i].offset, got[i].size), text.substr(w.offset, w.size));
                }
            }
            EXPECT_EQ(from + piece.Ended(), ends[found].at) << ::testing::PrintToString(text) << " from " << from;
            EXPECT_EQ(piece.UnfinishedLine(), ends[found].nextLine);
            ++restarts;
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(restarts, 100000);
}

// Fields as views are the copied fields, and those marked unquoted are what AppendField writes as they
// are, on random records of the bytes that matter.
TEST(CsvRecords, FieldViewsAreTheCopiedFields) {
    std::mt19937_64 random(37);
    const char alphabet[] = {'a', ',', ';', '"', '"', ' ', '1', '\n'};  // a line break only inside quotes
    std::vector<std::string> copies;
    std::vector<std::string_view> views;
    std::vector<unsigned char> quoting;
    std::string scratch;
    for (int n = 0; n < 50000; ++n) {
        // Fields joined by both delimiters: some unquoted (a quote inside, but not first), some quoted
        // (line breaks and doubled quotes inside, text after the closing quote), as the splitters cut them.
        std::string record;
        for (size_t f = random() % 6; f > 0; --f) {
            std::string field(random() % 8, 'a');
            for (char& c : field) c = alphabet[random() % (sizeof alphabet - 1)];  // no line break
            if (random() % 3 == 0) {
                std::string inside;
                for (char c : field + (random() % 2 ? "\n" : ""))
                    inside += c == '"' ? std::string("\"\"") : std::string(1, c);
                field = "\"" + inside + "\"" + (random() % 4 == 0 ? "x" : "");
            } else if (!field.empty() && field[0] == '"') {
                field[0] = 'q';
            }
            record += field + (random() % 2 ? "," : ";");
        }
        // The record inside a buffer, as in a chunk: the bytes before it may be read, never matched.
        const std::string buffer = std::string(random() % 20, random() % 2 ? ',' : '"') + record;
        const std::string_view inside = std::string_view(buffer).substr(buffer.size() - record.size());
        for (const char delimiter : {',', ';'}) {
            size_t count = 0;
            SplitFields(record, delimiter, copies, count);
            SplitFieldViews(inside, delimiter, views, scratch, quoting, n % 2 ? buffer.data() : nullptr);
            ASSERT_EQ(views.size(), count) << record;
            ASSERT_EQ(quoting.size(), count) << record;
            for (size_t k = 0; k < count; ++k) {
                ASSERT_EQ(views[k], copies[k]) << record << " field " << k;
                std::string written;
                AppendField(written, copies[k], delimiter);
                ASSERT_TRUE(quoting[k] != 0 || written == copies[k])
                    << ::testing::PrintToString(record) << " field " << k << " " << ::testing::PrintToString(copies[k])
                    << " delimiter " << delimiter;
            }
        }
    }
}

}  // namespace
}  // namespace calcframe::batch
