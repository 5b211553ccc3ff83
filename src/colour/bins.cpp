/*
 * Reads a CSV bin table into typed bins, then finds the bin that holds a sample. The header row
 * fixes the kind of the whole table, and both row parsing and assignment branch on it. AssignBin
 * walks the bins in file order and reduces each to an inside flag and a signed margin, by a plain
 * range, EllipseDistance or ConformanceOf. It relies on what ParseBinTable checked or built, such
 * as positive semi-axes and one region per quadrangle bin, so parsing has to return true first.
 */
#include "colour/bins.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "client/numbers.h"
#include "colour/length.h"

namespace calcframe::colour {
namespace {

// The sizes are compared first so that names[i] exists; a header matches only with the same names
// in the same order.
bool Header(const std::vector<std::string_view>& f, const std::vector<std::string>& names) {
    if (f.size() != names.size()) return false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (!client::SameIgnoringCase(f[i], names[i])) return false;
    }
    return true;
}

// The root s of (r0 z0 / (s + r0))^2 + (z1 / (s + 1))^2 = 1 by bisection (Eberly, "Distance from a
// point to an ellipse", 2013): g is its value at 0.
double EllipseRoot(double r0, double z0, double z1, double g) {
    const double n0 = r0 * z0;
    // The root lies between these ends: at s0 the second term is exactly 1, so the sum is too
    // large, and at s1 it is not above 1. For semi-axes 1, 1 and the point (3, 4), s0 = 3 and s1 =
    // 5 - 1 = 4.
    double s0 = z1 - 1.0, s1 = g < 0.0 ? 0.0 : Length(n0, z1) - 1.0, s = 0.0;
    for (int i = 0; i < 1100; ++i) {
        s = (s0 + s1) / 2.0;
        // A midpoint equal to an end means no double is left between them; this normally ends the
        // loop, and the count is only a cap.
        if (s == s0 || s == s1) break;
        const double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1.0);
        g = ratio0 * ratio0 + ratio1 * ratio1 - 1.0;
        if (g > 0.0) {
            s0 = s;
        } else if (g < 0.0) {
            s1 = s;
        } else {
            break;
        }
    }
    return s;
}

// The wavelength bin's margin: to the nearer end of its range, negative outside.
double RangeMargin(double lo, double hi, double v) { return std::min(v - lo, hi - v); }

}  // namespace

double EllipseDistance(double a, double b, double u, double v) {
    // The ellipse is symmetric about both axes, so the work is done in the first quadrant, with e0
    // made the longer semi-axis below; the later branches depend on that order.
    double e0 = a, e1 = b, y0 = std::fabs(u), y1 = std::fabs(v);
    if (e0 < e1) {
        std::swap(e0, e1);
        std::swap(y0, y1);
    }
    if (y1 > 0.0) {
        if (y0 > 0.0) {
            const double z0 = y0 / e0, z1 = y1 / e1, g = z0 * z0 + z1 * z1 - 1.0;
            if (g == 0.0) return 0.0;
            // The nearest point follows from the root. For semi-axes 1, 1 and the point (3, 4), r0
            // = 1 and s = 4, so it is (3/5, 4/5) and the distance is 4.
            const double r0 = (e0 / e1) * (e0 / e1), s = EllipseRoot(r0, z0, z1, g);
            const double x0 = r0 * y0 / (s + r0), x1 = y1 / (s + 1.0);
            return Length(x0 - y0, x1 - y1);
        }
        // On the minor axis the nearest point is that axis's end.
        return std::fabs(y1 - e1);
    }
    const double numer0 = e0 * y0, denom0 = e0 * e0 - e1 * e1;
    // Near the centre of the major axis the nearest point lies off that axis. With e0 = 2, e1 = 1,
    // y0 = 1: 2 < 3, so x0 = 4/3, x1 = 0.745 and the distance is 0.816, less than the 1 to the
    // axis end. A circle has denom0 = 0 and falls through to the last line.
    if (numer0 < denom0) {
        const double xde0 = numer0 / denom0, x0 = e0 * xde0, x1 = e1 * std::sqrt(1.0 - xde0 * xde0);
        return Length(x0 - y0, x1);
    }
    return std::fabs(y0 - e0);
}

bool ParseBinTable(std::string_view text, BinTable& table, std::string& error) {
    // Starts from an empty table, but a failure on a later row leaves the earlier bins in it, so
    // its content counts only after a true return.
    table = {};
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A UTF-8 byte order mark would otherwise become part of the first name and keep the
        // header from matching.
        if (lines.empty() && line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        lines.push_back(line);
        start = end + 1;
    }
    size_t first = 0;
    while (first < lines.size() && client::Trimmed(lines[first]).empty()) ++first;
    if (first == lines.size()) {
        error = "the bin table is empty";
        return false;
    }
    const std::vector<std::string_view> head = client::CommaFields(lines[first]);
    bool withY = false;
    if (Header(head, {"bin", "wavelength_min", "wavelength_max"})) {
        table.kind = BinKind::Wavelength;
    } else if (Header(head, {"bin", "wavelength_min", "wavelength_max", "y_min", "y_max"})) {
        table.kind = BinKind::Wavelength;
        withY = true;
    } else if (Header(head, {"bin", "x", "y", "a", "b", "angle"})) {
        table.kind = BinKind::Ellipse;
    } else if (Header(head, {"bin", "x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"})) {
        table.kind = BinKind::Quadrangle;
    } else {
        error = "line " + std::to_string(first + 1) +
                ": a bin table's header is bin,wavelength_min,wavelength_max[,Y_min,Y_max], bin,x,y,a,b,angle or "
                "bin,x1,y1,x2,y2,x3,y3,x4,y4";
        return false;
    }
    for (size_t k = first + 1; k < lines.size(); ++k) {
        if (client::Trimmed(lines[k]).empty()) continue;
        // k counts blank lines too, so the number matches the line in the file.
        const std::string where = "line " + std::to_string(k + 1) + ": ";
        const std::vector<std::string_view> f = client::CommaFields(lines[k]);
        if (f.size() != head.size()) {
            error = where + std::to_string(f.size()) + " fields, the header has " + std::to_string(head.size());
            return false;
        }
        // Field 0 is the name, so the number in column i goes to v[i - 1].
        std::vector<double> v(f.size() - 1);
        for (size_t i = 1; i < f.size(); ++i) {
            if (!client::ParseNumber(f[i], v[i - 1])) {
                error = where + std::string(head[i]) + ": cannot read " + client::Excerpt(f[i]) + " as a finite number";
                return false;
            }
        }
        Bin bin;
        bin.name = std::string(f[0]);
        if (bin.name.empty()) {
            error = where + "the bin has no name";
            return false;
        }
        if (table.kind == BinKind::Wavelength) {
            bin.lo = v[0];
            bin.hi = v[1];
            bin.hasY = withY;
            if (withY) bin.yLo = v[2], bin.yHi = v[3];
            // Equal ends are refused as well: [lo, hi) would hold nothing.
            if (!(bin.lo < bin.hi) || (withY && !(bin.yLo < bin.yHi))) {
                error = where + "each range's minimum is below its maximum";
                return false;
            }
        } else if (table.kind == BinKind::Ellipse) {
            bin.centre = {v[0], v[1]};
            bin.a = v[2];
            bin.b = v[3];
            bin.angle = v[4];
            if (!(bin.a > 0.0 && bin.b > 0.0)) {
                error = where + "an ellipse's semi-axes a and b are positive";
                return false;
            }
        } else {
            std::vector<RegionEdge> corners;
            corners.reserve(4);
            // Corner c takes its x and y from v[2c] and v[2c + 1], in the order of the row.
            for (size_t c = 0; c < 4; ++c)
                corners.push_back({"", EdgeKind::Corner, 0, 0, 0, true, {v[2 * c], v[2 * c + 1]}});
            bin.quadrangle.push_back(BuildRegion("bins", bin.name, corners));
        }
        table.bins.push_back(std::move(bin));
    }
    if (table.bins.empty()) {
        error = "the bin table has a header and no bins";
        return false;
    }
    return true;
}

// The first bin in table order wins where bins overlap, but the loop goes on, because nearEdge
// covers the later bins too. The returned pointer points into the table, which must outlive it
// unchanged.
BinOutcome AssignBin(const BinTable& table, Xy xy, double wavelength, double Y, double guard) {
    BinOutcome out;
    for (const Bin& bin : table.bins) {
        double margin = std::numeric_limits<double>::quiet_NaN();
        if (table.kind == BinKind::Wavelength) {
            if (!std::isfinite(wavelength) || (bin.hasY && !std::isfinite(Y))) continue;
            // For a range 450 to 455, 454 gives min(4, 1) = 1 and 456 gives min(6, -1) = -1.
            margin = RangeMargin(bin.lo, bin.hi, wavelength);
            // [lo, hi): the upper end belongs to the next bin.
            const bool inside =
                wavelength >= bin.lo && wavelength < bin.hi && (!bin.hasY || (Y >= bin.yLo && Y < bin.yHi));
            if (std::fabs(margin) <= guard) out.nearEdge = true;
            // Passing out.nearEdge back in keeps a flag set by this or an earlier bin.
            if (inside && out.bin == nullptr) out = {&bin, margin, out.nearEdge};
            continue;
        }
        bool inside = false;
        if (table.kind == BinKind::Ellipse) {
            const double t = bin.angle * (3.14159265358979323846 / 180.0);
            const double dx = xy.x - bin.centre.x, dy = xy.y - bin.centre.y;
            // Turns the offset by minus the angle, into the ellipse's own axes: at 90 degrees the
            // offset (0, 1) becomes u = 1, v = 0, along a.
            const double u = dx * std::cos(t) + dy * std::sin(t), v = -dx * std::sin(t) + dy * std::cos(t);
            const double d = EllipseDistance(bin.a, bin.b, u, v);
            // A point within kOnBoundary of the curve counts as inside, so rounding in the
            // quadratic form does not drop a sample on the edge.
            inside = (u / bin.a) * (u / bin.a) + (v / bin.b) * (v / bin.b) <= 1.0 || d <= kOnBoundary;
            margin = inside ? d : -d;
        } else {
            const Conformance c = ConformanceOf(bin.quadrangle.front(), xy);
            inside = c.inside;
            margin = c.marginXy;
        }
        if (std::fabs(margin) <= guard) out.nearEdge = true;
        if (inside && out.bin == nullptr) out = {&bin, margin, out.nearEdge};
    }
    return out;
}

}  // namespace calcframe::colour
