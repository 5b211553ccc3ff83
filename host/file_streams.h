// The batch's seams on standard streams: an input read through the platform, an output written with
// every byte checked.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "batch/pipeline.h"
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

class FileSink : public batch::ByteSink {
public:
    explicit FileSink(std::FILE* out) : out_(out) {}
    bool Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
            errno_ = errno != 0 ? errno : EIO;
            return false;
        }
        written_ += static_cast<long long>(bytes.size());
        // Every 8 MiB the kernel starts writing what it has, so that the final fsync has little left.
        if (written_ - started_ >= kWritebackStep) {
            if (!Flush()) return false;
            platform::StartWriteback(out_, started_, written_ - started_);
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
    int errno_ = 0;
    long long written_ = 0, started_ = 0;  // bytes written, and those whose writeback has been started
};

}  // namespace calcframe::host
