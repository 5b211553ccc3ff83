// A CSV file of spectra in either common layout, read whole: long (the first column wavelengths in nm,
// each further column one spectrum named by its header) or wide (one spectrum a row; header fields
// that are numbers are wavelengths, the others identifiers kept in the output).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "csv_records.h"

namespace calcframe::host {

struct SpectrumTable {
    CsvDialect dialect;       // as the output is written
    bool readComma = false;   // a ',' in a number is a decimal mark (';' and tab files)
    std::string lineEnd = "\n";
    bool wide = false;
    std::vector<std::string> idNames;  // the output's identifier columns: "spectrum" (long) or the header's
    std::vector<double> wavelengths;   // nm, shared by every spectrum
    struct Spectrum {
        std::vector<std::string> ids;
        std::vector<double> values;  // one per wavelength
        std::string error;           // a value that cannot be read: the spectrum's error row
    };
    std::vector<Spectrum> spectra;
};

// The table of `text` (decoded UTF-8). `delimiter` 0: a first line sep=X, else the header's. False, with
// the reason in `error`, when the file has no spectra or its wavelength column or header cannot be read:
// nothing is written for such a file.
bool ReadSpectrumTable(std::string_view text, char delimiter, SpectrumTable& table, std::string& error);

}  // namespace calcframe::host
