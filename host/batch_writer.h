// The batch's writer: takes the computed chunks from the window in input order and writes them, with
// the unreadable rows' messages, the diagram's points and the progress bar.
#pragma once

#include <cstdio>

#include "batch.h"
#include "chunk_window.h"

namespace calcframe::host {

class BatchWriter {
public:
    BatchWriter(Window& window, std::FILE* out, const BatchOptions& options)
        : window_(window), out_(out), options_(options) {}

    // Until the window is closed and empty, or a write fails (then the run is abandoned).
    void Run();

    // After Run: the errno of a failed write, or 0; whether any row was an error row.
    [[nodiscard]] int WriteErrno() const { return writeErrno_; }
    [[nodiscard]] bool AnyError() const { return anyError_; }

private:
    static constexpr size_t kMessageLimit = 20;  // unreadable rows reported on stderr; all of them get a reason

    Window& window_;
    std::FILE* out_;
    const BatchOptions& options_;
    int writeErrno_ = 0;
    bool anyError_ = false;
};

}  // namespace calcframe::host
