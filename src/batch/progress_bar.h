// The batch's progress line on stderr, for a terminal.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace calcframe::batch {

// Shown only when stderr is a terminal and stdout is not (the caller decides: `enabled`).
class ProgressBar {
public:
    ProgressBar(bool enabled, long long totalBytes) : enabled_(enabled), total_(totalBytes) {}

    // Redraws at most five times a second, and only once the run has taken a second. `bytes` are
    // the input bytes whose rows are written, so 100 % means every row written.
    void Update(long long rows, long long bytes, bool last = false) {
        if (!enabled_) return;
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (!last && (elapsed < 1.0 || now - drawn_ < std::chrono::milliseconds(200))) return;
        if (last && !shown_) return;
        drawn_ = now;
        shown_ = onScreen_ = true;
        char line[160];
        const double rate = elapsed > 0 ? rows / elapsed : 0.0;
        if (total_ > 0) {
            const double share = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total_));
            const int filled = static_cast<int>(share * 30);
            std::snprintf(line, sizeof line, "\r[%.*s%*s] %3.0f%%  %lld rows  %.0f rows/s ", filled,
                          "##############################", 30 - filled, "", share * 100, rows, rate);
        } else {
            std::snprintf(line, sizeof line, "\r%lld rows  %.0f rows/s ", rows, rate);
        }
        std::fputs(line, stderr);
        if (last) EndLine();
    }

    // Before a message: the message starts on a line of its own.
    void EndLine() {
        if (!onScreen_) return;
        std::fputc('\n', stderr);
        onScreen_ = false;
    }

private:
    bool enabled_;
    long long total_;
    bool shown_ = false, onScreen_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point drawn_ = start_;
};

}  // namespace calcframe::batch
