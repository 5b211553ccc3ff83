// Which columns of a CSV header the batch reads, by exact and documented rules, and which it writes.
//
//   x and y (lower case, after trimming blanks and quotes) are a chromaticity; X, Y and Z (upper case)
//   are tristimulus values. A header with x and y uses them, whatever else it has (Y,x,y; X,Y,Z,x,y).
//   One with X, Y and Z and no x or y is read as tristimulus values: x = X / (X + Y + Z),
//   y = Y / (X + Y + Z), written as the columns x_from_XYZ and y_from_XYZ. One with neither and a
//   CIE 1976 u', v' pair (u' or u_prime, any case, also with the prime U+2032 or U+2019) is read as
//   u', v': x = 9u' / e, y = 4v' / e, e = (6u' - 16v') + 12, written as x_from_uv and y_from_uv.
//   Where the header has such another chromaticity beside the one read, the batch says which it read.
//   Anything else (two x columns, x without y, only X and Y, u' without v') is refused before any
//   row, naming the columns found.
//   observer and white (any case) are read for their row. One column is never read for two roles.
//   An earlier run's result block, recognised exactly (the header ends with the names a run writes, in
//   their order and case), is left out: the new results replace it. Every other column is kept, also
//   one named like a result (an instrument's Status or Purity): the results whose names it takes are
//   written as calcframe_status, calcframe_purity, ... instead.
#pragma once

#include <string>
#include <vector>

#include "colour/bins.h"
#include "colour/regions.h"

namespace calcframe::batch {

// The columns --uncertainty writes, in their order, and with --region the decision's after them: the
// batch's and the spectra's alike.
inline constexpr const char* kUncertaintyColumns[] = {"u_wavelength",   "u_purity",        "r_wavelength_purity",
                                                      "wavelength_low", "wavelength_high", "u_method"};
inline constexpr const char* kDecisionColumns[] = {"p_inside", "decision"};

// Names the user chose on the command line; empty when the rules decide.
struct ColumnChoice {
    std::string x, y;  // --x-column, --y-column
    std::vector<std::string> xyz;  // --xyz-columns X,Y,Z: three names, or none
    std::vector<std::string> uv;  // --uv-columns U,V: two names, or none
    bool locus = false;  // --locus: colorimetric_purity, locus_x and locus_y are written too
    bool conditions = false;  // --conditions: white_x, white_y and observer are written too
    const colour::Region* region = nullptr;  // --region: inside, margin_xy, margin_uv, nearest_edge too
    std::string classify;  // --classify SET: region too, the name of the set's region that holds the sample
    bool cct = false;  // --cct: cct, duv and cct_reason too
    const colour::BinTable* bins = nullptr;  // --bins: bin and bin_margin too
    double binGuard = -1.0;  // --bin-guard, when 0 or more: bin_edge too
    // --uncertainty: u_x, u_y (and r_xy) are read, and u_wavelength, u_purity, r_wavelength_purity,
    // wavelength_low, wavelength_high, u_method (and p_inside, decision with a region, p_bin with bins) are
    // written.
    bool uncertainty = false;
    double coverage = 0.95;  // --coverage: the interval's coverage probability
    bool monteCarlo = false;  // --monte-carlo: Monte Carlo for every row
};

struct Columns {
    int x = -1, y = -1;  // a chromaticity, or
    int X = -1, Y = -1, Z = -1;  // tristimulus values, when x and y are not read
    int u = -1, v = -1;  // u', v', when neither x and y nor X, Y, Z are read
    int observer = -1, white = -1;
    int ux = -1, uy = -1, rxy = -1;  // with --uncertainty: u_x, u_y and (optional) r_xy, or for X, Y, Z
    int uX = -1, uY = -1, uZ = -1, rXY = -1, rXZ = -1, rYZ = -1;  // u_X, u_Y, u_Z (and optional r_XY, r_XZ, r_YZ)
    // By the rules, another chromaticity the header also has, kept and not read: X, Y, Z beside x, y, or
    // u', v' beside either (the batch says so, and which option reads them instead).
    std::vector<int> unread;
    std::vector<int> written;  // the input columns the output keeps, in order
    std::vector<int> replaced;  // an earlier run's result block, left out
    [[nodiscard]] bool FromXyz() const { return X >= 0; }
    [[nodiscard]] bool FromUv() const { return u >= 0; }
};

// The columns of `names` (the header's fields), or false with the reason in `error`; then `notHeader`
// says whether the line has none of the columns looked for at all (a line above the header), rather
// than columns that cannot be read without a guess.
bool ResolveColumns(const std::vector<std::string>& names, const ColumnChoice& choice, Columns& columns,
                    std::string& error, bool* notHeader = nullptr);

// The names the batch writes after the input's columns: x_from_XYZ, y_from_XYZ (or x_from_uv,
// y_from_uv) when it computed them,
// then wavelength, purity, sign, with `locus` colorimetric_purity, locus_x, locus_y, with `conditions`
// white_x, white_y, observer, then status, reason; each prefixed calcframe_ where a kept input column
// of `names` has that name (any case).
std::vector<std::string> ResultNames(const Columns& columns, const ColumnChoice& choice,
                                     const std::vector<std::string>& names);

// The kept input columns whose names the results took (the results then written calcframe_...).
std::vector<int> CollidingColumns(const Columns& columns, const std::vector<std::string>& header,
                                  const std::vector<std::string>& resultNames);

// "X,Y,Z" as --xyz-columns takes it; false when it is not three names.
bool ParseXyzColumns(const std::string& text, std::vector<std::string>& names);

// "U,V" as --uv-columns takes it; false when it is not two names.
bool ParseUvColumns(const std::string& text, std::vector<std::string>& names);

}  // namespace calcframe::batch
