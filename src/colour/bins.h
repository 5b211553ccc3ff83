// Bins of a bin table, as LED makers sort their parts (docs/conformance.md): dominant-wavelength
// ranges (optionally with a range of Y), ellipses in x, y, or quadrangles in x, y.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "colour/regions.h"
#include "locus/chromaticity.h"

namespace calcframe::colour {

enum class BinKind { Wavelength, Ellipse, Quadrangle };

struct Bin {
    std::string name;
    double lo = 0, hi = 0;  // wavelength bins: [lo, hi) nm
    bool hasY = false;  // and [yLo, yHi) of Y
    double yLo = 0, yHi = 0;
    Xy centre{};  // ellipses: centre, semi-axes and the angle from the x axis to a, degrees
    double a = 0, b = 0, angle = 0;
    std::vector<Region> quadrangle;  // quadrangles: the region of its four corners (one, or none)
};

struct BinTable {
    BinKind kind = BinKind::Wavelength;
    std::vector<Bin> bins;
};

// Whether the table's bins have Y ranges too.
inline bool NeedsY(const BinTable& t) { return !t.bins.empty() && t.bins.front().hasY; }

// A bin table from CSV text: its header says its kind ("bin,wavelength_min,wavelength_max" with
// optional "Y_min,Y_max"; "bin,x,y,a,b,angle"; "bin,x1,y1,x2,y2,x3,y3,x4,y4", names in any case), then a
// row per bin, numbers with a decimal point. False with the reason, naming the line, when it is not one.
bool ParseBinTable(std::string_view text, BinTable& table, std::string& error);

struct BinOutcome {
    const Bin* bin = nullptr;  // the first bin that holds the sample, or none
    double margin = 0;  // to that bin's nearest edge: nm for wavelength bins, x, y otherwise
    bool nearEdge = false;  // within the guard of any bin's edge, inside or outside it
};

// The bin of a sample: its chromaticity, its dominant wavelength (NaN where it has none: a failure or a
// complementary wavelength) and its Y (NaN when unknown; a table with Y ranges then holds it in none).
BinOutcome AssignBin(const BinTable& table, Xy xy, double wavelength, double Y, double guard);

// The distance from (u, v) to the ellipse u^2 / a^2 + v^2 / b^2 = 1 (a, b > 0), by Eberly's bisection.
double EllipseDistance(double a, double b, double u, double v);

}  // namespace calcframe::colour
