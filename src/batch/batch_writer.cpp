/*
 * Puts computed chunks into the output and keeps the run's totals. Drain takes chunks from the
 * window's front, Write swaps each for the rows check_ says stand for it, and Put appends their
 * text, prints their messages and adds their counts. A failed write sets failed_, which stops
 * Drain and silences the closing summary. Close has to come last: check_ may still hold rows, and
 * the totals it prints are final only after them.
 */
#include "batch/batch_writer.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include "client/numbers.h"
#include "colour/observer.h"

namespace calcframe::batch {

// The bar's byte position comes from the chunk passed in, not from the rows taken for it; written_
// has been advanced by Put by then.
bool BatchWriter::Write(Chunk& chunk) {
    long long lineBase = 0;
    const Chunk& rows = check_.Take(chunk, lineBase);
    if (!Put(rows, lineBase)) return false;
    bar_.Update(written_, chunk.endByte);
    return true;
}

// The text goes first, so that a chunk whose write fails adds no messages, points or counts.
bool BatchWriter::Put(const Chunk& chunk, long long lineBase) {
    if (text_ != nullptr) {
        text_->append(chunk.output.view());
    } else if (!out_->Write(chunk.output.view())) {
        failed_ = true;
        return false;
    }
    if (!chunk.messageLines.empty() && options_.messages != nullptr) {
        bar_.EndLine();
        std::string_view lines = chunk.messages;
        for (const long long line : chunk.messageLines) {
            // Relies on one "reason\n" for each entry of messageLines. The newline is part of the
            // printed piece, so the format has none: of "bad x\nbad y\n" the first 6 bytes are
            // printed and "bad y\n" is left.
            const size_t end = lines.find('\n') + 1;
            if (reported_ < kMessageLimit) {
                std::fprintf(options_.messages, "calcframe-host batch: line %lld: %.*s", line + lineBase,
                             static_cast<int>(end), lines.data());
                ++reported_;
            } else {
                ++unreported_;
            }
            lines.remove_prefix(end);
        }
    }
    if (options_.points != nullptr) {
        for (const auto& result : chunk.results) options_.points->Add(result);
        for (size_t i = 0; i < chunk.unreadable; ++i) options_.points->AddUnreadable();
    }
    tableRows_ += chunk.tableRows;
    emptyRows_ += chunk.emptyRows;
    withoutResult_ += chunk.withoutResult;
    withoutRegion_ += chunk.withoutRegion;
    roughUncertainty_ += chunk.roughUncertainty;
    written_ += static_cast<long long>(chunk.rows);
    // The counts already include this chunk when its flush fails; failed_ keeps Close from
    // printing them.
    if (options_.flushEachChunk && out_ != nullptr && !out_->Flush()) {
        failed_ = true;
        return false;
    }
    return true;
}

void BatchWriter::Drain(Window& window) {
    while (std::unique_ptr<Chunk> chunk = window.TakeFront()) {
        if (!Write(*chunk)) {
            // Without this a reader waiting for space in a full window would wait for good, as
            // nobody takes chunks any more.
            window.Abort();
            break;
        }
        window.Recycle(std::move(chunk));
    }
}

void BatchWriter::Close(const Layout* layout) {
    // Put's result can be dropped: a failure sets failed_, which is tested below before the
    // summary. The base of 0 leaves the line numbers as they stand.
    if (const Chunk* rest = layout == nullptr || failed_ ? nullptr : check_.Finish()) Put(*rest, 0);
    bar_.Update(written_, options_.inputBytes, true);
    if (options_.messages == nullptr || layout == nullptr || failed_) return;
    // The conditions every run says, whatever else it says: the rows' default white and observer.
    const client::Conditions& c = options_.conditions;
    const Columns& columns = layout->columns;
    // The strings behind these c_str() calls are temporaries that live until the whole fprintf
    // statement ends, so they can't be moved into pointers set beforehand.
    std::fprintf(options_.messages, "calcframe-host batch: %s row%s under white %s, CIE %s observer%s%s\n",
                 client::Grouped(tableRows_).c_str(), tableRows_ == 1 ? "" : "s", client::WhiteLabel(c).c_str(),
                 c.observer->shortName,
                 columns.observer >= 0 || columns.white >= 0 ? " (or the row's own, where its observer or white column "
                                                               "names one)"
                                                             : "",
                 emptyRows_ == 0 ? ""
                                 : ("; " + client::Grouped(emptyRows_) + " empty row" + (emptyRows_ == 1 ? "" : "s") +
                                    " copied through")
                                       .c_str());
    if (unreported_ > 0) {
        std::fprintf(options_.messages, "calcframe-host batch: %zu more unreadable rows; the reason column says why\n",
                     unreported_);
    }
    if (withoutResult_ > 0) {
        std::fprintf(options_.messages, "calcframe-host batch: %s of %s rows %s no result; see the reason column\n",
                     client::Grouped(withoutResult_).c_str(), client::Grouped(tableRows_).c_str(),
                     withoutResult_ == 1 ? "has" : "have");
    }
    if (withoutRegion_ > 0) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: %s of %s rows %s no region or CCT columns: their observer column names "
                     "another observer than the CIE 1931 2 degree one the regions and the Planckian locus are in\n",
                     client::Grouped(withoutRegion_).c_str(), client::Grouped(tableRows_).c_str(),
                     withoutRegion_ == 1 ? "has" : "have");
    }
    if (roughUncertainty_ > 0) {
        std::fprintf(options_.messages,
                     "calcframe-host batch: %s of %s rows' Monte Carlo did not settle to its tolerance in a million "
                     "draws (rare draws far off, often complementary ones, dominate u): their u_wavelength, "
                     "wavelength_low and wavelength_high are rough\n",
                     client::Grouped(roughUncertainty_).c_str(), client::Grouped(tableRows_).c_str());
    }
}

}  // namespace calcframe::batch
