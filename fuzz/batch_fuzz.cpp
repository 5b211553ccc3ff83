// The batch reader on arbitrary bytes, in memory and without threads: it never crashes or reads out
// of bounds, every input record yields exactly one output row (a result or an unreadable row) after
// the header, every row has the header's number of fields, and (for one input in eight) the output is
// the plain reference's to the byte. (The threads and files around it are the host tests' and the thread
// sanitizer's.)
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "batch/pipeline.h"
#include "client/linked_plugin.h"
#include "batch/csv_records.h"
#include "fuzz_input.h"
#include "batch/input_text.h"
#include "colour/linked_explainer.h"
#include "colour/regions.h"

using namespace calcframe_fuzz;
using calcframe::batch::BatchOptions;

namespace {

// What the input holds, counted in one pass independently of the streaming splitter: records end at
// line breaks (LF, CRLF, lone CR) outside quoted fields, a quote opens a field only at its start; a first
// line sep=X sets the delimiter and the lines starting with # before the header are lines (their quotes
// open nothing); the header is the record on the line the program found it on (lines above it, an
// instrument's, are kept, not read) and fixes the delimiter unless it is forced or set by sep=X.
struct Table {
    bool header = false;
    char delimiter = 0;
    long long records = 0;  // after the header
};

Table Model(std::string_view text, char forcedDelimiter, long long headerLine) {
    Table t;
    long long breaks = 0, recordLine = 1;  // line breaks so far, as the splitter counts them; the record's line
    char delimiter = forcedDelimiter;  // 0: any of , ; and tab until the header is read
    bool quoted = false, fieldStart = true, first = true;
    size_t start = 0;
    auto isDelimiter = [&](char c) { return delimiter != 0 ? c == delimiter : c == ',' || c == ';' || c == '\t'; };
    auto endRecord = [&](size_t end) {
        const std::string_view record = text.substr(start, end - start);
        const bool sep = first && record.size() == 5 && (record[0] | 0x20) == 's' && (record[1] | 0x20) == 'e' &&
                         (record[2] | 0x20) == 'p' && record[3] == '=' && record[4] != '"';
        first = false;
        if (t.header) {
            ++t.records;
        } else if (recordLine == headerLine) {
            t.header = true;
            if (forcedDelimiter != 0) t.delimiter = forcedDelimiter;
            else if (t.delimiter == 0) t.delimiter = calcframe::batch::DetectDelimiter(record);
            delimiter = t.delimiter;
        } else if (sep) {
            if (forcedDelimiter == 0) t.delimiter = record[4];
            delimiter = forcedDelimiter != 0 ? forcedDelimiter : record[4];
        }
        fieldStart = true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || (c == '\n' && (i == 0 || text[i - 1] != '\r'))) ++breaks;
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    ++i;
                } else {
                    quoted = false;
                }
            }
            continue;
        }
        if (c == '\r' || c == '\n') {
            endRecord(i);
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
            recordLine = breaks + 1;
            continue;
        }
        const bool comment = !t.header && text[start] == '#';  // before the header: a line, quotes and all
        if (c == '"' && fieldStart && !comment) quoted = true;
        fieldStart = isDelimiter(c);
    }
    if (start < text.size()) endRecord(text.size());
    return t;
}

// The output's lines from its header on, each as its number of fields (a blank line as 0); its quoted
// fields are written whole, so a quote opens one only at a field's start.
std::vector<size_t> FieldCounts(std::string_view out, char delimiter) {
    std::vector<size_t> counts;
    size_t fields = 1, length = 0;
    bool quoted = false, fieldStart = true;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        ++length;
        if (quoted) {
            if (c == '"' && i + 1 < out.size() && out[i + 1] == '"') ++i;
            else if (c == '"') quoted = false;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < out.size() && out[i + 1] == '\n') ++i;
            counts.push_back(length == 1 ? 0 : fields);
            fields = 1, length = 0, fieldStart = true;
            continue;
        }
        if (c == '"' && fieldStart) quoted = true;
        fieldStart = c == delimiter;
        fields += c == delimiter;
    }
    if (length > 0) counts.push_back(fields);
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto choice = in.Take<std::uint8_t>();
    const size_t used = size > 0 ? 1 : 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + used, size - used);

    const calcframe::client::PluginExports& plugin = calcframe::client::LinkedPlugin();
    const calcframe::colour::ResultExplainer& explainer = calcframe::colour::LinkedExplainer();

    BatchOptions options;
    static const char kDelimiters[4] = {0, ',', ';', '\t'};
    options.delimiter = kDelimiters[choice & 3];
    options.decimalComma = ((choice >> 2) & 3) % 3 - 1;
    options.columns.locus = ((choice >> 2) & 3) == 3;  // the fourth value: the default decimal mark, --locus
    options.maxRecordBytes = (choice & 0x80) != 0 ? 64 : 4096;
    // The region columns: COLREG's edge names hold the delimiter, and rows may name another observer.
    if ((choice & 0x10) != 0) options.columns.region = calcframe::colour::FindRegion("colreg-1972/white");
    if ((choice & 0x20) != 0) options.columns.classify = "faa-25.1397";
    options.columns.cct = (choice & 0x30) == 0x30;
    options.messages = nullptr;

    // In memory and on this thread: the reader, the rows and the writer as the command runs them.
    std::string out, error;
    calcframe::batch::BatchSession::HeaderPlace header;
    const int exit = calcframe::batch::RunBatchText(plugin, explainer, text, options, out, error, &header);

    // The model reads the text the decoder gives (tested on its own): UTF-8, or UTF-16 converted.
    calcframe::batch::InputText decoder;
    std::string decoded, decodeError;
    const bool readable = decoder.Feed(text, decoded, decodeError) && decoder.Finish(decoded, decodeError);
    const Table table = Model(decoded, options.delimiter, header.line);
    if (exit == calcframe::batch::kExitBadInput) {
        Check(out.empty(), "wrote rows for an input it refused");
        Check(!error.empty(), "refused an input without saying why");
    } else {
        Check(exit == calcframe::batch::kExitOk || exit == calcframe::batch::kExitFailed, "unexpected exit status");
        Check(readable && table.header, "accepted an input without a header");
        Check(!out.empty() && (out.back() == '\n' || out.back() == '\r'), "an output row is cut");
        // From the output's header on: the header and one row per record, each row with the header's
        // number of fields (a blank line keeps its place as a blank line).
        Check(header.outputOffset < out.size(), "no header in the output");
        const std::vector<size_t> counts =
            FieldCounts(std::string_view(out).substr(header.outputOffset), table.delimiter);
        Check(static_cast<long long>(counts.size()) == 1 + table.records,
              "the output's lines are not the header and one row per record");
        const size_t width = counts[0];
        for (size_t i = 1; i < counts.size(); ++i) {
            Check(counts[i] == 0 || counts[i] == width, "a row does not have the header's number of fields");
        }
    }
    if ((choice & 0x70) == 0x70) {  // one input in eight (the reference is slow): its bytes to the byte
        BatchOptions plain = options;
        plain.plainReference = true;
        std::string plainOut, plainError;
        const int plainExit = calcframe::batch::RunBatchText(plugin, explainer, text, plain, plainOut, plainError);
        Check(plainExit == exit && plainOut == out && plainError == error,
              "the pipeline and the plain reference differ");
    }
    return 0;
}
