// The batch's workers: each parses, computes and formats whole chunks of rows, one thread each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "batch_layout.h"
#include "chunk_window.h"

namespace calcframe::host {

// Parses, computes and formats every row of a chunk. One per worker thread.
class RowWorker {
public:
    RowWorker(const client::PluginExports& plugin, const client::ResultExplainer& explainer, const Layout& layout,
              const BatchOptions& options)
        : plugin_(plugin), explainer_(explainer), layout_(layout), options_(options) {}

    // Fills in the chunk's output (and its messages and diagram points) and frees its input.
    void Process(Chunk& chunk);

private:
    [[nodiscard]] std::string_view Field(int column) const;
    [[nodiscard]] std::string ColumnName(int column) const;
    void WriteInputFields(Chunk& chunk) const;
    void AppendNumber(std::string& out, double v) const;
    const std::string& ReasonField(const client::Explanation& e, int observerDegrees);
    void Unreadable(Chunk& chunk, long long line, const std::string& reason);
    bool Read(int column, double& value, std::string& reason) const;
    void FormatRow(Chunk& chunk, long long line);
    client::Placement WhitePlacement(const client::Conditions& c);

    const client::PluginExports& plugin_;
    const client::ResultExplainer& explainer_;
    const Layout& layout_;
    const BatchOptions& options_;
    std::vector<std::string> fields_;  // the current record's fields: the first count_ of them
    size_t count_ = 0;
    client::Conditions placedFor_;
    client::Placement placement_ = client::Placement::Inside;
    bool placed_ = false;
    struct CachedReason {
        client::Reason reason;
        unsigned warnings;
        int observerDegrees;
        std::string field;  // as written: quoted where the text holds the delimiter
    };
    std::vector<CachedReason> reasons_;  // a handful: the kinds of reason and warning a batch meets
};

}  // namespace calcframe::host
