/*
 * Runs the batch subcommand from its arguments to its exit status. It opens the input, refuses any
 * clash between input, results and diagrams, and only then opens the output and hands both streams
 * to RunBatch. The results are committed or discarded according to the exit status, and the
 * diagram is drawn last from the points collected on the way.
 */
#include "batch_command.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "batch.h"
#include "diagram.h"
#include "exit_codes.h"
#include "output_file.h"
#include "platform.h"

namespace calcframe_host {

int BatchCommand(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& conditions,
                 const BatchArguments& a) {
    BatchOptions options;
    options.conditions = conditions;
    options.threads = a.threads;
    options.maxRecordBytes = a.maxRecord;
    options.delimiter = a.delimiter;
    options.decimalComma = a.decimalComma;

    std::FILE* in = stdin;
    // Closes the input on every return path; it stays null for standard input, which is left open.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> inFile(nullptr, &std::fclose);
    if (a.input != "-") {
        options.inputName = a.input;
        // Asked before opening, because on some systems fopen succeeds on a directory and only
        // reading fails.
        if (platform::IdentityOf(a.input).kind == platform::FileKind::Directory) {
            Say("cannot read " + a.input + ": " + platform::ErrorText(EISDIR));
            return kExitBadInput;
        }
        inFile.reset(std::fopen(a.input.c_str(), "rb"));
        if (!inFile) {
            Say("cannot read " + a.input + ": " + platform::ErrorText(errno));
            return kExitBadInput;
        }
        in = inFile.get();
    }
    // Taken from the open stream, so a file redirected to standard input is recognised too.
    const platform::FileIdentity inputId = platform::IdentityOf(in);
    if (inputId.kind == platform::FileKind::Directory) {
        Say("cannot read " + options.inputName + ": " + platform::ErrorText(EISDIR));
        return kExitBadInput;
    }
    // The results never overwrite or grow the file they are read from, however its path is spelled.
    const bool toStdout = a.output.empty() || a.output == "-";
    const platform::FileIdentity outputId = toStdout ? platform::IdentityOf(stdout) : platform::IdentityOf(a.output);
    // Only regular files are compared: a terminal may rightly be both input and output.
    if (inputId.kind == platform::FileKind::Regular && inputId.SameFileAs(outputId)) {
        Say("the output " + (toStdout ? std::string("(standard output)") : a.output) + " is the input file " +
            options.inputName + "; write the results to another file (nothing was written)");
        return kExitBadInput;
    }
    // Nor does a diagram: not over the input, not over the results, not over the other diagram.
    const std::string* outputs[3] = {&a.output, &a.svg, &a.png};
    for (int i = 1; i < 3; ++i) {
        if (outputs[i]->empty()) continue;
        if (inputId.kind == platform::FileKind::Regular && inputId.SameFileAs(platform::IdentityOf(*outputs[i]))) {
            Say("the diagram " + *outputs[i] + " is the input file " + options.inputName + " (nothing was written)");
            return kExitBadInput;
        }
        // Pairs each diagram with the outputs before it: SVG with results, then PNG with results
        // and with SVG.
        for (int j = 0; j < i; ++j) {
            if (!outputs[j]->empty() && SameOutput(*outputs[i], *outputs[j])) {
                Say("two outputs name the same file " + *outputs[i] + " (nothing was written)");
                return kExitBadInput;
            }
        }
    }
    calcframe::diagram::BatchPoints points;
    if (!a.svg.empty() || !a.png.empty()) options.points = &points;
    if (inputId.kind == platform::FileKind::Regular) {
        // Redirected input may not start at 0: from 100 to an end at 1100 leaves 1000 bytes. The
        // second seek goes back to the start, or the run would find nothing to read.
        const long start = std::ftell(in);
        if (start >= 0 && std::fseek(in, 0, SEEK_END) == 0) {
            options.inputBytes = std::ftell(in) - start;
            std::fseek(in, start, SEEK_SET);
        }
    }

    OutputFile output;
    std::string error;
    // Opened after the checks, so a refused command leaves the output untouched.
    if (!output.Open(a.output, error)) {
        Say(error);
        return kExitWriteFailed;
    }
    options.outputName = output.Name();
    // Static because the stream uses the buffer until it is closed; setvbuf must also come before
    // the first write.
    static char buffer[1 << 16];
    if (output.Stream() != stdout) std::setvbuf(output.Stream(), buffer, _IOFBF, sizeof buffer);
    // No bar when the results themselves go to the terminal, where the two would mix.
    options.progress = platform::IsTerminal(stderr) && !(toStdout && platform::IsTerminal(stdout));

    const int exit = RunBatch(plugin, explainer, in, output.Stream(), options, error);
    // kExitFailed is not among these: error rows are part of valid results, which are committed
    // and the status passed on.
    if (exit == kExitBadInput || exit == kExitWriteFailed) {
        output.Discard();
        Say(error);
        return exit;
    }
    if (!output.Commit(error)) {
        Say(error);
        return kExitWriteFailed;
    }
    // The results are already committed here, so a diagram that fails changes the exit status but
    // leaves them in place.
    if (options.points != nullptr &&
        !WriteDiagramFiles(calcframe::diagram::BatchSvg(DiagramConditions(conditions), points), a.svg, a.png, error)) {
        Say(error);
        return kExitWriteFailed;
    }
    return exit;
}

}  // namespace calcframe_host
