// The batch's view of its input, fixed by the header before any row is read: the columns it reads and
// writes, and the way the file writes fields, numbers and line ends, which the output follows.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_columns.h"
#include "batch/csv_records.h"

namespace calcframe::batch {

struct Layout {
    std::vector<std::string> names;  // the header's fields
    Columns columns;
    std::vector<std::string> resultNames;  // written after the input's columns
    CsvDialect dialect;  // as the output is written; its decimal mark is the one the input's numbers use
    bool readComma = false;  // a ',' in a number field is a decimal mark
    std::string lineEnd = "\n";  // the input's first line end, for every line of the output
};

// An instrument's export writes a few dozen lines above its header; a file with more has none.
constexpr long long kMostLinesAboveHeader = 200;

// "the header is line 5; the 4 lines above it are copied to the output as they are", for stderr.
inline std::string HeaderFoundText(long long headerLine, long long linesAbove) {
    const bool one = linesAbove == 1;
    return "the header is line " + std::to_string(headerLine) + "; the " +
           (one ? std::string("line") : std::to_string(linesAbove) + " lines") + " above it " +
           (one ? "is copied to the output as it is" : "are copied to the output as they are");
}

// "4 MiB", "64 KiB" or "1000 bytes", for messages.
inline std::string SizeText(size_t bytes) {
    if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace calcframe::batch
