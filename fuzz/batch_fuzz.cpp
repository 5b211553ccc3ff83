// The batch reader on arbitrary bytes, in memory and without threads: it never crashes or reads out
// of bounds, and every input record yields exactly one output row (a result or an error row) after the
// header. (The threads and files around it are the host tests' and the thread sanitizer's.)
#include <cstdio>
#include <string>
#include <string_view>

#include "batch.h"
#include "client/linked_plugin.h"
#include "csv_records.h"
#include "fuzz_input.h"

using namespace calcframe_fuzz;
using calcframe::host::BatchOptions;

namespace {

// Records in `text` counted in one pass, independently of the streaming splitter: line breaks (LF,
// CRLF, lone CR) outside quoted fields, a quote opening a field only at its start; the header (the first
// non-empty record) fixes the delimiter unless it is forced. Returns -1 when there is no header.
long long RecordsAfterHeader(std::string_view text, char forcedDelimiter) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    char delimiter = forcedDelimiter;  // 0: any of , ; and tab until the header is read
    bool header = false, quoted = false, fieldStart = true;
    long long records = 0;
    size_t start = 0;
    auto isDelimiter = [&](char c) { return delimiter != 0 ? c == delimiter : c == ',' || c == ';' || c == '\t'; };
    auto endRecord = [&](size_t end) {
        if (header) {
            ++records;
        } else if (end > start) {
            header = true;
            delimiter = forcedDelimiter != 0 ? forcedDelimiter : calcframe::host::DetectDelimiter(text.substr(start, end - start));
        }
        fieldStart = true;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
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
            continue;
        }
        if (c == '"' && fieldStart) quoted = true;
        fieldStart = isDelimiter(c);
    }
    if (start < text.size()) endRecord(text.size());
    return header ? records : -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    Bytes in(data, size);
    const auto choice = in.Take<std::uint8_t>();
    const size_t used = size > 0 ? 1 : 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + used, size - used);

    static const calcframe::client::PluginExports plugin = calcframe::client::LinkedPlugin();
    static const calcframe::client::ResultExplainer explainer(plugin);

    BatchOptions options;
    static const char kDelimiters[4] = {0, ',', ';', '\t'};
    options.delimiter = kDelimiters[choice & 3];
    options.decimalComma = ((choice >> 2) & 3) % 3 - 1;
    options.maxRecordBytes = (choice & 0x80) != 0 ? 64 : 4096;
    options.messages = nullptr;

    // In memory and on this thread: the reader, the rows and the writer as the command runs them.
    std::string out, error;
    const int exit = calcframe::host::RunBatchText(plugin, explainer, text, options, out, error);

    const long long records = RecordsAfterHeader(text, options.delimiter);
    if (exit == calcframe::host::kExitBadInput) {
        Check(out.empty(), "wrote rows for an input it refused");
        Check(!error.empty(), "refused an input without saying why");
    } else {
        Check(exit == calcframe::host::kExitOk || exit == calcframe::host::kExitFailed, "unexpected exit status");
        Check(records >= 0, "accepted an input without a header");
        // Every output row ends in a line break, and none of them is inside a quoted field.
        long long rows = 0;
        bool quoted = false;
        for (char c : out) {
            if (c == '"') quoted = !quoted;
            if (c == '\n' && !quoted) ++rows;
        }
        Check(!quoted && (out.empty() || out.back() == '\n'), "an output row is cut");
        Check(rows == records + 1, "the output's rows are not the header and one row per record");
    }
    return 0;
}
