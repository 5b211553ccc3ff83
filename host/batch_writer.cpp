/*
 * Drains the window until TakeFront returns null, writing a chunk's output before its messages,
 * points and progress. A failed write stores its errno, aborts the window and ends the loop, so
 * that chunk adds nothing to the messages or points.
 */
#include "batch_writer.h"

#include <cerrno>
#include <memory>
#include <string_view>

#include "output_file.h"
#include "progress_bar.h"

namespace calcframe::host {

void BatchWriter::Run() {
    ProgressBar bar(options_.progress, options_.inputBytes);
    long long written = 0;
    size_t reported = 0, unreported = 0;
    while (std::unique_ptr<Chunk> chunk = window_.TakeFront()) {
        if (!WriteAll(out_, chunk->output)) {
            // WriteErrno uses 0 for no failure, so a failed write that left errno at 0 is stored
            // as EIO.
            writeErrno_ = errno != 0 ? errno : EIO;
            window_.Abort();
            break;
        }
        if (chunk->messageCount > 0) {
            bar.EndLine();
            std::string_view lines = chunk->messages;
            for (size_t i = 0; i < chunk->messageCount; ++i) {
                // The length takes in the newline. messageCount must match the newlines in
                // messages: past the last one, npos + 1 wraps to 0.
                const size_t end = lines.find('\n') + 1;
                // The limit spans the whole run: of 25 messages, 20 are printed and 5 counted.
                if (reported < kMessageLimit) {
                    std::fprintf(options_.messages, "calcframe-host batch: %.*s", static_cast<int>(end), lines.data());
                    ++reported;
                } else {
                    ++unreported;
                }
                lines.remove_prefix(end);
            }
        }
        if (options_.points != nullptr) {
            for (const auto& result : chunk->results) options_.points->Add(result);
            for (size_t i = 0; i < chunk->unreadable; ++i) options_.points->AddUnreadable();
        }
        anyError_ = anyError_ || chunk->anyError;
        written += static_cast<long long>(chunk->rows);
        bar.Update(written, chunk->endByte);
    }
    bar.Update(written, options_.inputBytes, true);
    if (unreported > 0) {
        std::fprintf(options_.messages, "calcframe-host batch: %zu more unreadable rows; the reason column says why\n",
                     unreported);
    }
}

}  // namespace calcframe::host
