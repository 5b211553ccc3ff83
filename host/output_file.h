// Where a command writes: standard output, or a file that holds either the complete result or nothing new.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform.h"

namespace calcframe::host {

// A regular file (or a new one) is written under a temporary name in its own folder and renamed into
// place only by Commit; anything else that is not a folder (a device, a pipe) is written directly.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { Discard(); }

    // "" or "-": standard output.
    bool Open(const std::string& path, std::string& error);
    std::FILE* Stream() const { return stream_; }
    // "results.csv" or "standard output", for messages.
    const std::string& Name() const { return name_; }

    // Flushes and checks every byte, then puts the file in place. On failure nothing new is left.
    bool Commit(std::string& error) { return Finish(error) && Publish(error); }
    // The two steps of Commit, for a run of several files: every one finished (written, flushed, on the
    // disk) before any is put in place, so that a failure leaves every target as it was.
    bool Finish(std::string& error);
    bool Publish(std::string& error);
    // Removes an uncommitted temporary file.
    void Discard();

private:
    bool Fail(std::string& error, int errorNumber);
    void FreeSlot();

    std::FILE* stream_ = nullptr;
    std::string name_, finalPath_, tempPath_;
    platform::FileIdentity target_;
    bool direct_ = false;  // standard output, a device or a pipe
    int slot_ = -1;  // the stop handler's slot for the temporary file
};

// Whether two output paths name one file: the same file once it exists, the same text before.
inline bool SameOutput(const std::string& a, const std::string& b) {
    const platform::FileIdentity ia = platform::IdentityOf(a), ib = platform::IdentityOf(b);
    return ia.kind != platform::FileKind::Missing ? ia.SameFileAs(ib) : a == b;
}

// Writes every byte of `text`; false (errno set) otherwise.
inline bool WriteAll(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace calcframe::host
