// Which columns of a CSV header the batch reads, by exact and documented rules, and which it writes.
//
//   x and y (lower case, after trimming blanks and quotes) are a chromaticity; X, Y and Z (upper case)
//   are tristimulus values. A header with x and y uses them, whatever else it has (Y,x,y; X,Y,Z,x,y).
//   One with X, Y and Z and no x or y is read as tristimulus values: x = X / (X + Y + Z),
//   y = Y / (X + Y + Z), written as the columns x_from_XYZ and y_from_XYZ. Anything else (two x
//   columns, x without y, only X and Y) is refused before any row, naming the columns found.
//   observer and white (any case) are read for their row. Columns named like results (wavelength,
//   purity, sign, status, reason, x_from_XYZ, y_from_XYZ, and with --locus colorimetric_purity, locus_x,
//   locus_y; any case) are left out: the new results replace them.
#pragma once

#include <string>
#include <vector>

namespace calcframe::host {

// Names the user chose on the command line; empty when the rules decide.
struct ColumnChoice {
    std::string x, y;  // --x-column, --y-column
    std::vector<std::string> xyz;  // --xyz-columns X,Y,Z: three names, or none
    bool locus = false;            // --locus: colorimetric_purity, locus_x and locus_y are written too
};

struct Columns {
    int x = -1, y = -1;          // a chromaticity, or
    int X = -1, Y = -1, Z = -1;  // tristimulus values, when x and y are not read
    int observer = -1, white = -1;
    std::vector<int> written;      // the input columns the output keeps, in order
    std::vector<int> replaced;     // the input columns named like results
    [[nodiscard]] bool FromXyz() const { return X >= 0; }
};

// The columns of `names` (the header's fields), or false with the reason in `error`.
bool ResolveColumns(const std::vector<std::string>& names, const ColumnChoice& choice, Columns& columns,
                    std::string& error);

// The names the batch writes after the input's columns: x_from_XYZ, y_from_XYZ when it computed them,
// then wavelength, purity, sign, with `locus` colorimetric_purity, locus_x, locus_y, then status, reason.
std::vector<std::string> ResultNames(const Columns& columns, bool locus);

// "X,Y,Z" as --xyz-columns takes it; false when it is not three names.
bool ParseXyzColumns(const std::string& text, std::vector<std::string>& names);

}  // namespace calcframe::host
