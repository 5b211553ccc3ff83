// A regular file's next bytes read on a thread of its own while the caller decodes and cuts the last:
// the kernel's copy of a large file was a third of the spectra's reading thread, which the threads
// computing them waited for. Only for regular files, whose reads never wait for a writer.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/sync.h"
#include "platform.h"

namespace calcframe::host {

class PrefetchedInput {
public:
    explicit PrefetchedInput(std::FILE* stream) : stream_(stream), next_(kBlockBytes), block_(kBlockBytes) {}
    ~PrefetchedInput() {
        if (!thread_.joinable()) return;
        {
            const batch::Lock lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PrefetchedInput(const PrefetchedInput&) = delete;
    PrefetchedInput& operator=(const PrefetchedInput&) = delete;

    // At most `most` of the input's next bytes, as a view valid until the next call: their count, 0 at
    // the end, -1 with errno set when the read failed. The first call starts the thread (without one from
    // the system, each block is read on this thread).
    long Next(std::size_t most, std::string_view& bytes) {
        if (got_ > 0 && at_ == static_cast<std::size_t>(got_)) {
            if (!TakeBlock()) return -1;
        } else if (!started_) {
            started_ = true;
            try {
                thread_ = std::thread([this] { Serve(); });
            } catch (const std::system_error&) {
                // no thread from the system: TakeBlock reads each block on this one
            }
            if (!TakeBlock()) return -1;
        }
        if (got_ < 0) {
            errno = error_;
            return -1;
        }
        const std::size_t n = std::min(most, static_cast<std::size_t>(got_) - at_);
        bytes = std::string_view(block_.data() + at_, n);
        at_ += n;
        return static_cast<long>(n);
    }

private:
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

    // The next block into block_; false when it could not be read (errno).
    bool TakeBlock() {
        at_ = 0;
        if (!thread_.joinable()) {
            got_ = platform::ReadSome(stream_, block_.data(), block_.size());
            error_ = errno;
        } else {
            {
                batch::Lock lock(mutex_);
                changed_.wait(lock, [&] { return full_; });
                block_.swap(next_);
                got_ = nextGot_;
                error_ = nextError_;
                full_ = false;
            }
            changed_.notify_all();
        }
        errno = error_;
        return got_ >= 0;
    }

    void Serve() {
        std::vector<char> buffer(kBlockBytes);
        for (long got = 1; got > 0;) {  // after the end or a failure nothing more is read
            got = platform::ReadSome(stream_, buffer.data(), buffer.size());
            const int error = errno;
            {
                batch::Lock lock(mutex_);
                changed_.wait(lock, [&] { return !full_ || stopping_; });
                if (stopping_) return;
                next_.swap(buffer);
                nextGot_ = got;
                nextError_ = error;
                full_ = true;
            }
            changed_.notify_all();
        }
    }

    std::FILE* const stream_;
    std::vector<char> next_;  // read ahead, when full_
    long nextGot_ = 0;
    int nextError_ = 0;
    std::vector<char> block_;  // the caller's, from at_ to got_
    std::size_t at_ = 0;
    long got_ = 0;
    int error_ = 0;
    bool full_ = false, stopping_ = false, started_ = false;
    batch::Mutex mutex_;
    batch::Condition changed_;  // the system's own on Windows, which MinGW's std one spins on
    std::thread thread_;
};

}  // namespace calcframe::host
