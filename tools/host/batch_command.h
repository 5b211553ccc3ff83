// The batch subcommand: its files checked against one another, then the run, the results written whole
// or not at all, and the diagram.
#pragma once

#include <cstddef>
#include <string>

#include "batch.h"
#include "calculation.h"
#include "explain.h"

namespace calcframe_host {

struct BatchArguments {
    std::string input = "-", output;
    unsigned threads = 1;
    size_t maxRecord = kDefaultMaxRecordBytes;
    char delimiter = 0;
    int decimalComma = -1;
    std::string svg, png;  // the batch diagram's files, or ""
};

// Returns an exit status from exit_codes.h; says why on standard error.
int BatchCommand(const PluginExports& plugin, const ResultExplainer& explainer, const Conditions& conditions,
                 const BatchArguments& a);

}  // namespace calcframe_host
