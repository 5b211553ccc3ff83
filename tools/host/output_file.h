// Where a command writes: standard output, or a file that holds either the complete result or nothing new.
#pragma once

#include <cstdio>
#include <string>

#include "platform.h"

namespace calcframe_host {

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
    // The file the output will end up in, to compare with the input.
    const platform::FileIdentity& Target() const { return target_; }
    // "results.csv" or "standard output", for messages.
    const std::string& Name() const { return name_; }

    // Flushes and checks every byte, then puts the file in place. On failure nothing new is left.
    bool Commit(std::string& error);
    // Removes an uncommitted temporary file.
    void Discard();

private:
    bool Fail(std::string& error, int errorNumber);

    std::FILE* stream_ = nullptr;
    std::string name_, finalPath_, tempPath_;
    platform::FileIdentity target_;
    bool direct_ = false;  // standard output, a device or a pipe
};

// Writes every byte of `text`; false (errno set) otherwise.
inline bool WriteAll(std::FILE* stream, const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

}  // namespace calcframe_host
