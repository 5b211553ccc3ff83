// The batch's workers: each parses, computes and formats whole chunks of rows, one thread each.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch/options.h"
#include "batch/batch_layout.h"
#include "batch/byte_search.h"
#include "batch/chunk_window.h"
#include "batch/text_buffer.h"
#include "colour/explain.h"
#include "colour/uncertainty.h"

namespace calcframe::batch {

// A row's text written straight into the chunk's output: room made once for the row's longest
// possible text, bytes put without a check each.
class RowText {
public:
    RowText(TextBuffer& out, size_t room) : out_(out), at_(out.Room(room)) {}
    RowText(const RowText&) = delete;
    RowText& operator=(const RowText&) = delete;
    ~RowText() { out_.Commit(at_); }

    void Put(char c) { *at_++ = c; }
    // `count` empty fields: each its delimiter alone.
    void Empty(char delimiter, size_t count) {
        std::memset(at_, delimiter, count);
        at_ += count;
    }
    void Put(std::string_view text) {
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
    }
    [[nodiscard]] char* At() const { return at_; }
    void MoveTo(char* end) { at_ = end; }

private:
    TextBuffer& out_;
    char* at_;
};

// Parses, computes and formats every row of a chunk. One per worker thread.
class RowWorker {
public:
    RowWorker(const client::PluginExports& plugin, const colour::ResultExplainer& explainer, const Layout& layout,
              const BatchOptions& options)
        : plugin_(plugin),
          caller_(plugin),
          explainer_(explainer),
          layout_(layout),
          options_(options),
          plain_(options.plainReference),
          regionTextRoom_(RegionTextRoom()) {}

    // Whether the output keeps every input column in order: read once the header has fixed the layout.
    void Prepare();

    // Fills in the chunk's output (and its messages and diagram points) and frees its input.
    void Process(Chunk& chunk);

private:
    [[nodiscard]] std::string_view Field(int column) const;
    [[nodiscard]] std::string ColumnName(int column) const;
    // The most the input's kept fields take in the output: each quoted, its quotes doubled.
    [[nodiscard]] size_t InputRoom() const { return 2 * record_.size() + 3 * layout_.columns.written.size() + 8; }
    void WriteInputFields(RowText& out) const;
    void WriteField(RowText& out, std::string_view field, bool maybeQuoted) const;
    // Where the readable bytes before a field begin: the chunk's input for a view of it, else the field.
    [[nodiscard]] const char* FloorOf(std::string_view field) const {
        const auto at = reinterpret_cast<std::uintptr_t>(field.data());
        const auto from = reinterpret_cast<std::uintptr_t>(input_.data());
        return at >= from && at - from <= input_.size() ? input_.data() : field.data();
    }
    void WriteNumber(RowText& out, double v) const;
    void WriteConformance(RowText& out, const client::Conditions& conditions, const Xy& xy) const;
    void WriteBin(RowText& out, const Xy& xy, const client::AbsoluteOutcome& outcome) const;
    [[nodiscard]] colour::BinOutcome BinOf(const Xy& xy, const client::AbsoluteOutcome& outcome, double& Y) const;
    bool ReadCovariance(std::string& reason);
    // Counts the row in roughRows when its Monte Carlo ran out of draws before its tolerance.
    void WriteUncertainty(RowText& out, const client::Conditions& conditions, const Xy& xy,
                          const client::AbsoluteOutcome& outcome, size_t& roughRows) const;
    // The most the region, CCT and bin columns take as text, quoted with every character doubled.
    [[nodiscard]] size_t RegionTextRoom() const;
    void Forget() {  // a record whose fields are not read: nothing of the last one is written for it
        fields_.clear();
        record_ = {};
        count_ = 0;
    }
    const std::string& ReasonField(const colour::Explanation& e, const Observer& observer);
    void Unreadable(Chunk& chunk, TextBuffer& out, long long line, const std::string& reason);
    bool Read(int column, double& value, std::string& reason) const;
    void FormatRow(Chunk& chunk, TextBuffer& out, long long line);
    bool Leftover(Chunk& chunk, TextBuffer& text, long long line);
    bool ReadSample(Xy& xy, client::Reason& noChromaticity, std::string& reason) const;
    void WithoutChromaticity(Chunk& chunk, TextBuffer& text, client::Reason why);
    void WriteResult(Chunk& chunk, TextBuffer& text, const client::Conditions& conditions, const Xy& xy,
                     const client::AbsoluteOutcome& outcome);
    // The row's observer and white, when its columns name them; nullptr with the reason when they are
    // wrong; the batch's own when the row names neither.
    const client::Conditions* RowConditions(std::string& reason);
    colour::Placement WhitePlacement(const client::Conditions& c);

    const client::PluginExports& plugin_;
    client::AbsoluteCaller caller_;  // the rows' calls: under a shared white, prepared once where it can be
    const colour::ResultExplainer& explainer_;
    const Layout& layout_;
    const BatchOptions& options_;
    bool plain_;  // the plain reference: fields copied, every field and number written the long way
    size_t regionTextRoom_;  // RegionTextRoom(), once
    colour::XyCovariance covariance_;  // the row's, with --uncertainty
    std::vector<std::string_view> fields_;  // the current record's fields: the first count_ of them
    size_t count_ = 0;
    std::string scratch_;  // the unquoted text of its quoted fields
    std::string_view record_;  // the current record's text
    std::string_view input_;  // the chunk's input, which record_ lies in
    ByteSet quotedBytes_{',', '"', '\r', '\n'};  // what AppendField quotes a field for: set by Prepare
    std::vector<unsigned char> quoting_;  // per field: whether it was quoted or holds a quote
    bool keepsEveryColumn_ = false;  // the output keeps every input column, in order
    bool prepared_ = false;
    std::vector<std::string> copies_;  // the plain reference's copied fields
    struct CachedConditions {
        std::string observer, white;  // the row's fields, trimmed
        client::Conditions conditions;
    };
    std::vector<CachedConditions> conditions_;  // the last observer and white pairs rows named
    client::Conditions placedFor_;
    colour::Placement placement_ = colour::Placement::Inside;
    bool placed_ = false;
    struct CachedReason {
        client::Reason reason;
        unsigned warnings;
        unsigned notes;
        const Observer* observer;
        std::string field;  // as written: quoted where the text holds the delimiter
    };
    std::vector<CachedReason> reasons_;  // a handful: the kinds of reason and warning a batch meets
};

}  // namespace calcframe::batch
