/*
 * Opens a command's input and then checks that no output would replace it. OpenInput records the
 * identity of the open stream, and OutputsSpareTheInput compares that identity with each output's,
 * so OpenInput has to come first. Neither function writes anything; a refusal comes back as false
 * with the reason in `error`.
 */
#include "input_guard.h"

#include <cerrno>

#include "output_file.h"

namespace calcframe::host {

bool OpenInput(const std::string& path, InputFile& input, std::string& error) {
    if (path != "-") {
        input.name = path;
        // Asked before opening, so that a folder gets its own reason and not whatever opening it
        // would give.
        if (platform::IdentityOf(path).kind == platform::FileKind::Directory) {
            error = "cannot read " + path + ": " + platform::ErrorText(EISDIR);
            return false;
        }
        std::string why;
        input.owned.reset(platform::OpenRead(path, why));
        if (!input.owned) {
            error = "cannot read " + path + ": " + why;
            return false;
        }
        input.stream = input.owned.get();
    }
    // Taken from the stream, not the path, so it also covers standard input redirected from a
    // file.
    input.id = platform::IdentityOf(input.stream);
    if (input.id.kind == platform::FileKind::Directory) {
        error = "cannot read " + input.name + ": " + platform::ErrorText(EISDIR);
        return false;
    }
    return true;
}

bool OutputsSpareTheInput(const InputFile& input, const std::string& output, const DiagramFiles& diagrams,
                          std::string& error) {
    // Only a regular file can be lost by overwriting. A terminal serving as both input and output
    // passes.
    const bool regular = input.id.kind == platform::FileKind::Regular;
    const bool toStdout = output.empty() || output == "-";
    const platform::FileIdentity outputId = toStdout ? platform::IdentityOf(stdout) : platform::IdentityOf(output);
    if (regular && input.id.SameFileAs(outputId)) {
        error = "the output " + (toStdout ? std::string("(standard output)") : output) + " is the input file " +
                input.name + "; write the results to another file (nothing was written)";
        return false;
    }
    // Nor does a diagram: not over the input, not over the results (diagrams among themselves are
    // DiagramTargetsUsable's).
    for (const std::string* path : {&diagrams.svg, &diagrams.png, &diagrams.pdf}) {
        if (path->empty() || *path == "-") continue;
        if (regular && input.id.SameFileAs(platform::IdentityOf(*path))) {
            error = "the diagram " + *path + " is the input file " + input.name + " (nothing was written)";
            return false;
        }
        // Checked even when the input is not a regular file, since two outputs can still collide.
        if (!toStdout && SameOutput(*path, output)) {
            error = "two outputs name the same file " + *path + " (nothing was written)";
            return false;
        }
    }
    return true;
}

}  // namespace calcframe::host
