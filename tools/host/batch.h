// The batch command: a CSV file of samples through the plug-in, streamed, on several threads.
#pragma once

#include <cstdio>
#include <string>

#include "calculation.h"

namespace calcframe_host {

struct BatchOptions {
    Conditions conditions;  // for rows whose observer / white columns are absent or empty
    unsigned threads = 1;
    bool progress = false;  // draw a progress bar on stderr
    long long inputBytes = -1;  // size of the input when known, for the progress bar
};

// Reads CSV from `in`, writes it with wavelength,purity,sign,status appended to `out`, one row per row.
// Returns 0 when every row was read, 1 when any row was an error row, 2 when the input has no usable header.
int RunBatch(const PluginExports& plugin, std::FILE* in, std::FILE* out, const BatchOptions& options);

}  // namespace calcframe_host
