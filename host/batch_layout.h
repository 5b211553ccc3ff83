// The batch's view of its input, fixed by the header before any row is read: the columns and the way
// the file writes fields and numbers.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "csv_records.h"

namespace calcframe::host {

// The header's columns and the way the file writes fields and numbers; fixed before any row is read.
struct Layout {
    std::vector<std::string> names;
    int x = -1, y = -1, observer = -1, white = -1;
    CsvDialect dialect;      // as the output is written; its decimal mark is the one the input's numbers use
    bool readComma = false;  // a ',' in a number field is a decimal mark
};

// "4 MiB", "64 KiB" or "1000 bytes", for messages.
inline std::string SizeText(size_t bytes) {
    if (bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace calcframe::host
