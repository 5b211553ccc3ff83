// The batch pipeline (records scanned in place, fields sliced as views, records copied whole, numbers
// formatted straight into the output, chunks handed between threads, rows under a shared white through
// the white prepared once) against the plain reference (records found byte by byte, every field copied
// and written through the quoting writer, every row one call of the export), on seeded random files of
// every dialect: the same bytes, the same exit status, the same messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "batch/pipeline.h"
#include "client/linked_plugin.h"
#include "colour/white_text.h"
#include "colour/linked_explainer.h"

namespace calcframe::batch {
namespace {

// A file as spreadsheets, colorimeters and hand edits leave them: its delimiter, decimal comma, line
// end, first lines, header layout (x/y or X/Y/Z, per-row white and observer, old result columns),
// and rows with every kind of field the reader meets, good and bad.
class FileMaker {
public:
    explicit FileMaker(unsigned seed) : random_(seed) {}

    struct File {
        std::string text;
        char delimiter;
    };

    // `rows` 0: 50 to 449. `stretches`: the rows in stretches of a few thousand, most without a quote,
    // some wide (the reader's cuts at line ends fall inside quoted fields, between them, in wide rows).
    // `rareFaults`: so few unreadable rows that the messages name them all, their input lines too.
    File Make(int rows = 0, bool stretches = false, bool rareFaults = false) {
        stretches_ = stretches;
        faults_ = rareFaults ? 1000 : 1;
        static const char kDelimiters[] = {',', ';', '\t'};
        d_ = kDelimiters[Pick(3)];
        comma_ = d_ != ',' && Pick(2) == 0;
        static const char* const kEnds[] = {"\n", "\r\n", "\r"};
        end_ = kEnds[Pick(3)];
        trailing_ = Pick(5) == 0;
        std::string t;
        if (Pick(6) == 0) t += "\xEF\xBB\xBF";
        if (Pick(4) == 0) t += std::string("sep=") + d_ + end_;
        if (Pick(4) == 0) t += "# exported by a colorimeter" + std::string(end_);
        MakeHeader();
        Line(t, names_);
        if (rows == 0) rows = 50 + Pick(400);
        for (int r = 0; r < rows; ++r) Row(t, r);
        if (Pick(8) == 0) t += "7" + std::string(1, d_) + "\"never closed";  // an unterminated quote
        else if (Pick(3) == 0 && !t.empty()) t.resize(t.size() - std::string(end_).size());  // no last line end
        return {t, d_};
    }

private:
    int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    void MakeHeader() {
        names_.clear();
        xyz_ = Pick(4) == 0;
        std::vector<std::string> pool =
            xyz_ ? std::vector<std::string>{"X", "Y", "Z"} : std::vector<std::string>{"x", "y"};
        pool.insert(pool.end(), {"id", "label"});
        if (Pick(2) == 0) pool.emplace_back("white");
        if (Pick(2) == 0) pool.emplace_back("Observer");
        if (Pick(4) == 0) pool.emplace_back("wavelength");  // an earlier run's result: replaced
        if (Pick(4) == 0) pool.emplace_back(" \"note\" ");
        std::shuffle(pool.begin(), pool.end(), random_);
        names_ = pool;
    }

    std::string Number(double v) {
        char text[64];
        switch (Pick(4)) {
            case 0:
                std::snprintf(text, sizeof text, "%.17g", v);
                break;
            case 1:
                std::snprintf(text, sizeof text, "%.4f", v);
                break;
            case 2:
                std::snprintf(text, sizeof text, "%.6e", v);
                break;
            default:
                std::snprintf(text, sizeof text, " %.3f ", v);
                break;
        }
        std::string s = text;
        if (comma_) {
            for (char& c : s) c = c == '.' ? ',' : c;
        }
        return s;
    }

    std::string Value(const std::string& name) {
        std::string v = AnyValue(name);
        if (!quotes_ && v.find('"') != std::string::npos) v = "plain";
        if (pad_ && name == "label") v += std::string(90, 'p');
        return v;
    }

    std::string AnyValue(const std::string& name) {
        const int odd = Pick(40 * faults_);
        if (odd == 0) return "";
        if (odd == 1) return "n/a";
        if (odd == 2) return "\"" + Number(0.3) + "\"";
        if (odd == 3) return "1e999";
        if (name == "x" || name == "y") {
            const double v = std::uniform_real_distribution<double>(-0.05, 0.85)(random_);
            return Number(v);
        }
        if (name == "X" || name == "Y" || name == "Z") {
            return Number(std::uniform_real_distribution<double>(Pick(20) == 0 ? -5.0 : 0.0, 100.0)(random_));
        }
        if (name == "white") {
            static const char* const kWhites[] = {"",  "E",   "D65",     "d50",          "A",
                                                  "C", "F11", "nowhere", "0.3127 0.329", "\"95.047 100 108.883\""};
            return kWhites[Pick(faults_ > 1 ? 7 : 10)];  // 7: a white not known
        }
        if (name == "Observer") {
            static const char* const kObservers[] = {"", "2", "10", "1931", "1964", "5", "\"2\""};
            return kObservers[Pick(faults_ > 1 ? 5 : 7)];  // 5: no such observer
        }
        if (name == "id") return std::to_string(Pick(100000));
        if (name == "wavelength") return Number(500);
        // free text: plain, quoted with the delimiter, a quote or a line break inside, or blanks
        switch (Pick(6)) {
            case 0:
                return "sample " + std::to_string(Pick(1000));
            case 1:
                return "\"lamp" + std::string(1, d_) + " red\"";
            case 2:
                return "\"the \"\"warm\"\" one\"";
            case 3:
                return "\"two" + std::string(end_) + "lines\"";
            case 4:
                return "  spaced  ";
            default:
                return "";
        }
    }

    void Line(std::string& t, const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) t += d_;
            t += fields[i];
        }
        if (trailing_) t += d_;
        t += end_;
    }

    void Row(std::string& t, int r) {
        if (stretches_ && r % 1500 == 0) {
            quotes_ = Pick(4) == 0;
            pad_ = Pick(3) == 0;  // 2 048 such rows are more than a chunk's bytes
        }
        const int shape = Pick(60 * faults_);
        if (shape == 0) {
            t += end_;  // a blank line
            return;
        }
        std::vector<std::string> fields;
        for (const std::string& name : names_) fields.push_back(Value(name));
        if (shape == 1) fields.emplace_back("extra");
        if (shape == 2) fields.insert(fields.end(), {"extra", "more"});
        if (shape == 3 && fields.size() > 1) fields.pop_back();
        if (shape == 4) fields[0] += std::string(300, 'w');  // longer than the record limit below
        if (shape == 5) fields[0] = "# " + std::to_string(r);  // a data row that starts like a comment
        Line(t, fields);
    }

    std::mt19937 random_;
    std::vector<std::string> names_;
    char d_ = ',';
    bool comma_ = false, xyz_ = false, trailing_ = false;
    bool stretches_ = false, quotes_ = true, pad_ = false;
    int faults_ = 1;
    const char* end_ = "\n";
};

struct Outcome {
    int exit;
    std::string out, error, messages;
};

std::string Contents(std::FILE* f) {
    std::string s;
    std::rewind(f);
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    return s;
}

// The plug-in's exports alone, as a plug-in loaded by path gives them: every row one call.
const client::PluginExports& ExportsOnly() {
    static const client::PluginExports exports = [] {
        client::PluginExports e = client::LinkedPlugin();
        e.prepareWhite = nullptr;
        return e;
    }();
    return exports;
}

Outcome InMemory(const std::string& text, BatchOptions options,
                 const client::PluginExports& plugin = client::LinkedPlugin()) {
    Outcome o{};
    std::FILE* messages = std::tmpfile();
    options.messages = messages;
    o.exit = RunBatchText(plugin, colour::LinkedExplainer(), text, options, o.out, o.error);
    o.messages = Contents(messages);
    std::fclose(messages);
    return o;
}

// The pipeline's seams over temporary files, as a front end gives them.
class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* f) : f_(f) {}
    long Read(char* buffer, size_t size, std::string& error) override {
        const size_t n = std::fread(buffer, 1, size, f_);
        if (n == 0 && std::ferror(f_) != 0) {
            error = "read error";
            return -1;
        }
        return static_cast<long>(n);
    }

private:
    std::FILE* f_;
};

class FileSink : public ByteSink {
public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    bool Write(std::string_view bytes) override {
        return std::fwrite(bytes.data(), 1, bytes.size(), f_) == bytes.size();
    }
    bool Flush() override { return std::fflush(f_) == 0; }
    [[nodiscard]] std::string Failure() const override { return "write error"; }
    [[nodiscard]] bool ReaderGone() const override { return false; }

private:
    std::FILE* f_;
};

Outcome ThroughFiles(const std::string& text, BatchOptions options) {
    Outcome o{};
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), in);
    std::rewind(in);
    options.messages = messages;
    FileSource source(in);
    FileSink sink(out);
    o.exit = RunBatch(client::LinkedPlugin(), colour::LinkedExplainer(), source, sink, options, o.error);
    std::fflush(out);
    o.out = Contents(out);
    o.messages = Contents(messages);
    for (std::FILE* f : {in, out, messages}) std::fclose(f);
    return o;
}

// As the web page's worker runs it: the text in pieces cut anywhere, the output taken after each.
Outcome InPieces(const std::string& text, BatchOptions options, unsigned seed) {
    Outcome o{};
    std::FILE* messages = std::tmpfile();
    options.messages = messages;
    BatchSession session(client::LinkedPlugin(), colour::LinkedExplainer(), options);
    std::mt19937 random(seed);
    for (size_t at = 0; at < text.size();) {
        const size_t n = std::min<size_t>(text.size() - at, random() % 3 == 0 ? 1 : random() % 5000);
        session.Feed(std::string_view(text).substr(at, n));
        at += n;
        o.out += session.Output();
        session.Output().clear();
    }
    o.exit = session.Finish(o.error);
    o.out += session.Output();
    o.messages = Contents(messages);
    std::fclose(messages);
    return o;
}

void ExpectSame(const Outcome& got, const Outcome& want, const std::string& what) {
    EXPECT_EQ(got.exit, want.exit) << what;
    EXPECT_EQ(got.error, want.error) << what;
    EXPECT_EQ(got.messages, want.messages) << what;
    if (got.out != want.out) {
        size_t at = 0;
        while (at < got.out.size() && at < want.out.size() && got.out[at] == want.out[at]) ++at;
        const size_t from = at < 80 ? 0 : at - 80;
        ADD_FAILURE() << what << ": outputs differ at byte " << at
                      << "\nreference: " << ::testing::PrintToString(want.out.substr(from, 200))
                      << "\npipeline:  " << ::testing::PrintToString(got.out.substr(from, 200));
    }
}

// Every way of running the batch on `file` against the plain reference, with options varied by seed.
void ExpectEveryWaySame(const FileMaker::File& file, unsigned seed) {
    {
        BatchOptions options;
        options.maxRecordBytes = 256 + seed % 3 * 4096;  // some files have records over the limit
        std::string error;
        if (seed % 5 == 0) {
            ASSERT_TRUE(colour::ParseWhite("D65", options.conditions, error)) << error;
        }
        if (seed % 7 == 0) options.delimiter = file.delimiter;  // forced, as --delimiter does
        if (seed % 11 == 0) options.decimalComma = 1;
        if (seed % 13 == 0) options.decimalComma = 0;
        options.columns.locus = seed % 5 == 0;  // the locus columns, on the same rows
        if (seed % 3 == 0) options.columns.region = colour::FindRegion("colreg-1972/white");  // names with commas
        if (seed % 4 == 0) options.columns.classify = "ece-r48";
        options.columns.cct = seed % 6 == 1;
        BatchOptions reference = options;
        reference.plainReference = true;
        // The reference calls the export for every row; the others take a white prepared once for runs of rows under it.
        const Outcome want = InMemory(file.text, reference, ExportsOnly());
        const std::string what = "seed " + std::to_string(seed);
        ExpectSame(InMemory(file.text, options), want, what + " in memory");
        ExpectSame(InPieces(file.text, options, seed), want, what + " in pieces");
        for (const unsigned threads : {1u, 3u, 8u}) {
            options.threads = threads;
            options.streaming = seed % 2 == 0;
            ExpectSame(ThroughFiles(file.text, options), want, what + ", " + std::to_string(threads) + " threads");
        }
    }
}

TEST(BatchPipeline, WritesWhatThePlainReferenceWrites) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        ExpectEveryWaySame(FileMaker(seed).Make(), seed);
        if (HasFailure()) break;  // one file's differences say enough
    }
}

// Long files, cut at line ends without their quotes read (each chunk's records found by its worker),
// in stretches with quotes and without.
TEST(BatchPipeline, CutsAtLineEndsWhatThePlainReferenceScans) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        // Rare faults on seeds of both kinds: the files' runs stream on even seeds (row by row, no cuts).
        ExpectEveryWaySame(FileMaker(seed).Make(4000 + static_cast<int>(seed) * 500, true, seed / 2 % 2 == 0), seed);
        if (HasFailure()) break;
    }
}

// A file whose rows hold `label`'s text, cut at `end`; every 97th row unreadable (its line in the
// messages), and `middle` once, after a quarter of the rows. The ids' lengths vary, so that the chunks'
// cuts fall anywhere in a row.
std::string LabelledRows(int rows, const std::string& label, const std::string& end, const std::string& middle = "") {
    std::string t = "id,x,y,label" + end;
    for (int r = 0; r < rows; ++r) {
        if (r == rows / 4) t += middle;
        t += std::to_string(r) + std::string(static_cast<size_t>(r) * 7919 % 13, '0') +
             (r % 97 == 5 ? ",n/a," : ",0.31,0.33,") + label + end;
    }
    return t;
}

// Chunks cut at line ends without reading quotes: where a cut falls inside a quoted field, inside an
// overlong record, or in a line without a line end, the records are read on from where the last one
// ended, and the rows, their line numbers and the exit status are the plain reference's.
TEST(BatchPipeline, ChunksCutInsideRecordsAreReadOnFromTheirStart) {
    struct Case {
        std::string what, text;
        size_t maxRecordBytes;
    };
    std::vector<Case> cases;
    const size_t any = kDefaultMaxRecordBytes, small = 1000;
    for (const char* const lineEnd : {"\n", "\r\n", "\r"}) {
        const std::string end = lineEnd;
        const std::string tag = end == "\n" ? " (LF)" : end == "\r" ? " (CR)" : " (CRLF)";
        const std::string row = "1,0.3,0.3,";
        const std::string longQuoted = row + "\"" + std::string(300000, 'q') + end + "more\"" + end;
        const std::string longLine = row + std::string(400000, 'w') + end;
        const std::string stray =
            row + "\"stray" + end + LabelledRows(500, "ok", end).substr(12 + end.size()) + row + "closed\"" + end;
        const std::string multiLine = "\"a" + end + "b" + end + "c" + end + "d\"";
        std::string lastOpen = LabelledRows(50000, "\"x" + end + "y\"", end) + "9,0.3,0.3,\"open at the end";
        std::string noLastEnd = LabelledRows(50000, "\"x" + end + "y\"", end);
        noLastEnd.resize(noLastEnd.size() - end.size());
        std::vector<Case> these = {
            {"three line ends of four inside quotes", LabelledRows(100000, multiLine, end), any},
            {"doubled quotes beside line ends inside quotes",
             LabelledRows(80000, "\"say \"\"" + end + "\"\" now\"", end), any},
            {"a quoted field over three chunks", LabelledRows(50000, "plain", end, longQuoted), any},
            {"a quoted field over three chunks, over the limit", LabelledRows(50000, "plain", end, longQuoted), small},
            {"a line over three chunks", LabelledRows(50000, "\"q\"", end, longLine), any},
            {"a line over three chunks, over the limit", LabelledRows(50000, "\"q\"", end, longLine), small},
            {"a stray quote closed by another 500 rows on", LabelledRows(50000, "ok", end, stray), any},
            {"a quote never closed", LabelledRows(50000, "ok", end, row + "\"never closed" + end), any},
            {"a quote never closed, over the limit", LabelledRows(50000, "ok", end, row + "\"never closed" + end),
             small},
            {"a last quoted field never closed", lastOpen, any},
            {"no last line end", noLastEnd, any},
        };
        for (Case& c : these) {
            c.what += tag;
            cases.push_back(std::move(c));
        }
    }
    for (const Case& c : cases) {
        BatchOptions options;
        options.maxRecordBytes = c.maxRecordBytes;
        BatchOptions reference = options;
        reference.plainReference = true;
        const Outcome want = InMemory(c.text, reference, ExportsOnly());
        ASSERT_FALSE(want.messages.empty()) << c.what;  // the unreadable rows' lines are said, and compared
        for (const unsigned threads : {2u, 3u, 8u}) {
            options.threads = threads;
            ExpectSame(ThroughFiles(c.text, options), want, c.what + ", " + std::to_string(threads) + " threads");
        }
    }
}

}  // namespace
}  // namespace calcframe::batch
