// The batch's seams on standard streams: an input read through the platform, an output written with
// every byte checked.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "batch/pipeline.h"
#include "batch/sync.h"
#include "platform.h"

namespace calcframe::host {

using namespace batch;  // NOLINT(google-build-using-namespace): the host is built on the batch's names

class FileSource : public batch::ByteSource {
public:
    explicit FileSource(std::FILE* in) : in_(in) {}
    long Read(char* buffer, size_t size, std::string& error) override {
        const long n = platform::ReadSome(in_, buffer, size);
        if (n < 0) error = platform::ErrorText(errno);
        return n;
    }

private:
    std::FILE* in_;
};

// Starts the kernel's writeback of a file's bytes on a thread of its own: the request waits when the
// disk's queue is full, and the batch's writer, which every worker waits for, must not.
class WritebackThread {
public:
    explicit WritebackThread(std::FILE* out) : out_(out) {}
    WritebackThread(const WritebackThread&) = delete;
    WritebackThread& operator=(const WritebackThread&) = delete;
    ~WritebackThread() {
        {
            Lock lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();  // before the file is synced and closed
    }

    // The file's first `end` bytes are written: start writing them to the disk.
    void StartUpTo(long long end) {
        if (!platform::CanStartWriteback()) return;
        if (!thread_.joinable() && !inline_) {
            try {
                thread_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                inline_ = true;  // no thread to be had: ask here
            }
        }
        if (inline_) {
            platform::StartWriteback(out_, started_, end - started_);
            started_ = end;
            return;
        }
        {
            Lock lock(mutex_);
            requested_ = end;
        }
        wake_.notify_one();
    }

private:
    void Run() {
        for (;;) {
            long long from = 0, to = 0;
            {
                Lock lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || requested_ > started_; });
                if (stop_) return;  // the final fsync writes the rest
                from = started_;
                to = started_ = requested_;
            }
            platform::StartWriteback(out_, from, to - from);
        }
    }

    std::FILE* out_;
    Mutex mutex_;
    Condition wake_;
    std::thread thread_;
    long long requested_ = 0, started_ = 0;
    bool stop_ = false, inline_ = false;
};

class FileSink : public batch::ByteSink {
public:
    explicit FileSink(std::FILE* out) : out_(out), writeback_(out) {}
    bool Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
            errno_ = errno != 0 ? errno : EIO;
            return false;
        }
        written_ += static_cast<long long>(bytes.size());
        // Every 8 MiB the kernel starts writing what it has, so that the final fsync has little left.
        if (written_ - started_ >= kWritebackStep) {
            if (!Flush()) return false;
            writeback_.StartUpTo(written_);
            started_ = written_;
        }
        return true;
    }
    bool Flush() override {
        if (std::fflush(out_) == 0) return true;
        errno_ = errno != 0 ? errno : EIO;
        return false;
    }
    [[nodiscard]] std::string Failure() const override { return platform::ErrorText(errno_); }
    [[nodiscard]] bool ReaderGone() const override { return errno_ == EPIPE; }

private:
    static constexpr long long kWritebackStep = 8LL << 20;
    std::FILE* out_;
    WritebackThread writeback_;
    int errno_ = 0;
    long long written_ = 0, started_ = 0;  // bytes written, and those whose writeback was asked for
};

}  // namespace calcframe::host
