/*
 * Opens, finishes and publishes one command's output, so that a regular target is replaced only by
 * a complete file. Open picks the route: standard output and special files are written directly,
 * while other targets get a temporary file beside them and a slot in the stop handler. Finish must
 * succeed before Publish renames that file. A failure in either step ends in Discard, which closes
 * the stream, deletes the temporary file and frees the slot.
 */
#include "output_file.h"

#include <cerrno>

namespace calcframe::host {
namespace {

bool g_slotTaken[platform::kStopSlots] = {};  // the main thread's: outputs are opened and closed there

}  // namespace

void OutputFile::FreeSlot() {
    if (slot_ < 0) return;
    // The handler's entry is emptied before the slot is offered to another output.
    platform::RemoveOnStop(slot_, "");
    g_slotTaken[slot_] = false;
    slot_ = -1;
}

bool OutputFile::Open(const std::string& path, std::string& error) {
    Discard();
    if (path.empty() || path == "-") {
        stream_ = stdout;
        name_ = "standard output";
        target_ = platform::IdentityOf(stdout);
        direct_ = true;
        return true;
    }
    name_ = path;
    target_ = platform::IdentityOf(path);
    if (target_.kind == platform::FileKind::Directory) {
        error = "cannot write " + path + ": " + platform::ErrorText(EISDIR);
        return false;
    }
    if (target_.kind == platform::FileKind::Other) {  // /dev/stdout, a named pipe: no rename possible
        std::string why;
        stream_ = platform::OpenWrite(path, why);
        direct_ = true;
        if (stream_ == nullptr) error = "cannot write " + path + ": " + why;
        return stream_ != nullptr;
    }
    finalPath_ = platform::ResolvedPath(path);
    for (int i = 0; i < platform::kStopSlots && slot_ < 0; ++i) {
        // Setting slot_ also ends the loop. With all four slots taken it stays -1, which
        // RemoveOnStop ignores: the file is still written, but no stop handler knows its name.
        if (!g_slotTaken[i]) g_slotTaken[slot_ = i] = true;
    }
    std::string why;
    stream_ = platform::CreateTempBeside(finalPath_, slot_, tempPath_, why);
    if (stream_ == nullptr) {
        FreeSlot();
        error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

bool OutputFile::Fail(std::string& error, int errorNumber) {
    error = "cannot write " + name_ + ": " + platform::ErrorText(errorNumber);
    Discard();
    return false;
}

bool OutputFile::Finish(std::string& error) {
    if (stream_ == nullptr) return true;
    if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) return Fail(error, errno != 0 ? errno : EIO);
    if (stream_ == stdout) {
        stream_ = nullptr;
        return true;
    }
    if (!direct_ && !platform::SyncToDisk(stream_)) return Fail(error, errno);
    std::FILE* stream = stream_;
    // fclose gives up the stream even when it fails, so stream_ is cleared first; otherwise
    // Discard would close it a second time.
    stream_ = nullptr;
    if (std::fclose(stream) != 0) {
        // Saved because the calls in Discard can change errno.
        const int why = errno;
        Discard();
        error = "cannot write " + name_ + ": " + platform::ErrorText(why);
        return false;
    }
    return true;
}

bool OutputFile::Publish(std::string& error) {
    if (direct_ || tempPath_.empty()) return true;
    std::string why;
    if (!platform::MoveIntoPlace(tempPath_, finalPath_, why)) {
        Discard();
        error = "cannot write " + name_ + ": " + why;
        return false;
    }
    tempPath_.clear();
    FreeSlot();
    return true;
}

void OutputFile::Discard() {
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
    stream_ = nullptr;
    if (!tempPath_.empty()) {
        platform::RemoveFile(tempPath_);
        tempPath_.clear();
    }
    FreeSlot();
}

}  // namespace calcframe::host
