// The file a command reads, and the rule every command that writes keeps: its results and diagrams
// never replace that file (however its path is spelled, standard input included) nor one another.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "diagram.h"
#include "platform.h"

namespace calcframe::host {

struct InputFile {
    std::FILE* stream = stdin;
    std::string name = "standard input";  // for messages
    platform::FileIdentity id;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned{nullptr, &std::fclose};
};

// "-": standard input; else the file, opened to read only (never a folder). False with the reason.
bool OpenInput(const std::string& path, InputFile& input, std::string& error);

// Whether the results (`output`: "" or "-" standard output) and the diagrams may be written without
// replacing the input or each other; says why not, "(nothing was written)".
bool OutputsSpareTheInput(const InputFile& input, const std::string& output, const DiagramFiles& diagrams,
                          std::string& error);

}  // namespace calcframe::host
