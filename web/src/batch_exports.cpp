// The host's batch for the page's worker: a session that takes the file's bytes in pieces and gives
// the output, every byte as `calcframe-host batch` writes it, piece by piece; then its messages (what
// the host prints on standard error), a summary and the batch diagram.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "batch/csv_records.h"
#include "batch/pipeline.h"
#include "client/conditions.h"
#include "client/linked_plugin.h"
#include "diagram/diagram.h"
#include "exports_support.h"
#include "colour/linked_explainer.h"

namespace calcframe::web {
namespace {

struct Batch {
    batch::BatchOptions options;
    diagram::BatchPoints points;
    std::unique_ptr<batch::BatchSession> session;
    std::string taken;  // the output handed to the page by the last call
    char* messageText = nullptr;
    size_t messageSize = 0;
    int exit = -1;
    std::string error;

    ~Batch() {
        session.reset();
        if (options.messages != nullptr) std::fclose(options.messages);
        std::free(messageText);
    }
};

const char* Take(Batch& b) {
    b.taken.clear();
    b.taken.swap(b.session->Output());
    return b.taken.data();
}

}  // namespace
}  // namespace calcframe::web

using calcframe::web::Batch;
namespace batch = calcframe::batch;
namespace client = calcframe::client;
namespace colour = calcframe::colour;

extern "C" {

// A batch as `calcframe-host batch` runs it with these options: observer as --observer, white as --white
// ("" for E), delimiter 0 (as the file says) or ',' ';' '\t', decimal comma -1 (as the delimiter
// implies), 0 or 1, the x and y columns ("" by the rules), the X,Y,Z columns ("" by the rules),
// --locus, the longest record in bytes (0: 4 MiB). Null, with the reason as the text, when an option
// is refused as the host refuses it.
EMSCRIPTEN_KEEPALIVE Batch* cf_batch_begin(const char* observer, const char* white, int delimiter, int decimalComma,
                                           const char* xColumn, const char* yColumn, const char* xyzColumns, int locus,
                                           double maxRecord, int keepPoints) {
    auto b = std::make_unique<Batch>();
    if (!calcframe::web::ConditionsOf(observer, white, b->options.conditions)) return nullptr;
    if (delimiter != 0 && delimiter != ',' && delimiter != ';' && delimiter != '\t') {
        calcframe::web::Give("the delimiter is a comma, a semicolon or a tab");
        return nullptr;
    }
    b->options.delimiter = static_cast<char>(delimiter);
    b->options.decimalComma = decimalComma < 0 ? -1 : decimalComma > 0 ? 1 : 0;
    b->options.columns.x = xColumn;
    b->options.columns.y = yColumn;
    if (*xyzColumns != '\0' && !batch::ParseXyzColumns(xyzColumns, b->options.columns.xyz)) {
        calcframe::web::Give("the X,Y,Z columns are three column names, X,Y,Z, not " + std::string(xyzColumns));
        return nullptr;
    }
    b->options.columns.locus = locus != 0;
    if (maxRecord >= 1 && maxRecord < 1e12) b->options.maxRecordBytes = static_cast<size_t>(maxRecord);
    b->options.raiseRecordLimit = " (the API's maxRecord option raises the limit)";  // the page has no --max-record
    b->options.inputName = "the file";
    b->options.outputName = "the result";
    b->options.messages = open_memstream(&b->messageText, &b->messageSize);
    if (keepPoints != 0) b->options.points = &b->points;
    b->session = std::make_unique<batch::BatchSession>(client::LinkedPlugin(), colour::LinkedExplainer(), b->options);
    return b.release();
}

// The next `n` bytes of the file; returns the output they completed (cf_batch_size bytes).
EMSCRIPTEN_KEEPALIVE const char* cf_batch_feed(Batch* b, const char* bytes, size_t n) {
    b->session->Feed(std::string_view(bytes, n));
    return calcframe::web::Take(*b);
}

// After the last piece: the rest of the output; cf_batch_exit then holds the host's exit status.
EMSCRIPTEN_KEEPALIVE const char* cf_batch_finish(Batch* b) {
    b->exit = b->session->Finish(b->error);
    return calcframe::web::Take(*b);
}

EMSCRIPTEN_KEEPALIVE size_t cf_batch_size(const Batch* b) { return b->taken.size(); }
EMSCRIPTEN_KEEPALIVE int cf_batch_exit(const Batch* b) { return b->exit; }
EMSCRIPTEN_KEEPALIVE const char* cf_batch_error(const Batch* b) { return b->error.c_str(); }

// What the host would have printed on standard error about the rows, so far.
EMSCRIPTEN_KEEPALIVE const char* cf_batch_messages(Batch* b) {
    std::fflush(b->options.messages);
    return calcframe::web::Give(b->messageText == nullptr ? "" : std::string(b->messageText, b->messageSize));
}

// The rows by kind: readable, unreadable, dominant, complementary, no result, purity above 100 %,
// outside the diagram's frame (with the points kept).
EMSCRIPTEN_KEEPALIVE void cf_batch_summary(const Batch* b, double* out) {
    const calcframe::diagram::BatchPoints& p = b->points;
    const double counts[7] = {double(p.Rows()),          double(p.Unreadable()), double(p.Dominant()),
                              double(p.Complementary()), double(p.Failed()),     double(p.OutsideLocus()),
                              double(p.OutsideFrame())};
    for (int i = 0; i < 7; ++i) out[i] = counts[i];
}

// The host's batch diagram (--svg) of the rows read; options as cf_sample_svg's.
EMSCRIPTEN_KEEPALIVE const char* cf_batch_svg(const Batch* b, const double* options) {
    const calcframe::diagram::DrawOptions draw = calcframe::web::DrawOptionsOf(options);
    const std::string fault = calcframe::diagram::DrawOptionsFault(draw);
    if (!fault.empty()) {
        calcframe::web::Give(fault);
        return nullptr;
    }
    return calcframe::web::Give(
        calcframe::diagram::BatchSvg(calcframe::diagram::DrawingConditions(b->options.conditions), b->points, draw));
}

// The first `rows` records of the output from its header on, of its first `n` bytes, as fields the batch's
// own reader splits them (quotes removed): the columns the batch wrote first, then the input's. Fields
// are joined by U+001F, records by U+001E; a record cut by the n bytes is left out.
EMSCRIPTEN_KEEPALIVE const char* cf_batch_preview(const Batch* b, const char* bytes, size_t n, int rows) {
    const batch::BatchSession::HeaderPlace place = b->session->Header();
    struct Collect : batch::RecordSplitter::Sink {
        std::vector<std::string> records;
        size_t most = 0;
        void OnRecord(const batch::RecordSplitter::Record& r) override {
            if (r.status == batch::RecordSplitter::Status::Complete && records.size() < most)
                records.emplace_back(r.bytes);
        }
    } collect;
    collect.most = rows > 0 ? static_cast<size_t>(rows) : 0;
    std::string out;
    if (place.line > 0 && place.outputOffset <= n) {
        batch::RecordSplitter splitter(n + 1);
        splitter.SetDelimiter(place.delimiter);
        splitter.Feed(std::string_view(bytes + place.outputOffset, n - place.outputOffset), collect);
        std::vector<std::string> fields;
        for (const std::string& record : collect.records) {
            size_t count = 0;
            batch::SplitFields(record, place.delimiter, fields, count);
            const size_t inputs = count >= place.resultColumns ? count - place.resultColumns : 0;
            if (!out.empty()) out += '\x1e';
            for (size_t i = 0; i < count; ++i) {
                if (i > 0) out += '\x1f';
                out += fields[(inputs + i) % count];
            }
        }
    }
    return calcframe::web::Give(out);
}

EMSCRIPTEN_KEEPALIVE void cf_batch_end(Batch* b) { delete b; }

}  // extern "C"
