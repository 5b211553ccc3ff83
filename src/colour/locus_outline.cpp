#include "colour/locus_outline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "colour/observer.h"

namespace calcframe::colour {
namespace {

constexpr int kGridSize = 256;  // cells along each axis
constexpr size_t kCellsPerByte = 4;  // two bits a cell
// How far from every edge a cell must be for the grid to answer: far beyond the ray cast's 1e-9 for "on
// the outline" and beyond the rounding of its crossings (about 1e-16), so that the two agree.
constexpr double kClearance = 1e-7;

// Whether the segment a-b meets the box [x0, x1] x [y0, y1] (Liang-Barsky clipping).
bool SegmentMeetsBox(Xy a, Xy b, double x0, double y0, double x1, double y1) {
    double t0 = 0.0, t1 = 1.0;
    const double d[2] = {b.x - a.x, b.y - a.y};
    const double lowFrom[2] = {a.x - x0, a.y - y0}, highFrom[2] = {x1 - a.x, y1 - a.y};
    for (int k = 0; k < 2; ++k) {
        for (const double sign : {-1.0, 1.0}) {
            const double p = sign * d[k], q = sign < 0 ? lowFrom[k] : highFrom[k];
            if (p == 0.0) {
                if (q < 0.0) return false;
                continue;
            }
            const double t = q / p;
            if (p < 0.0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) return false;
        }
    }
    return true;
}

}  // namespace

LocusOutline::LocusOutline(const client::PluginExports& plugin, const Observer& observer) {
    const int lastNm = static_cast<int>(observer.lastNm);
    for (int nm = 360; nm <= lastNm; ++nm) {
        const double input[2] = {static_cast<double>(nm), 100.0};
        double point[2];
        if (plugin.invert(observer.abiCode, 0, input, point) == kStatusSuccess) {
            points_.push_back({point[0], point[1]});
        }
    }
}

// Each cell is marked near an edge when an edge comes within the clearance of it; every other cell lies
// wholly inside or outside, and is classified by its centre's crossings.
void LocusOutline::BuildGrid(Grid& grid) const {
    if (points_.size() < 3) return;  // no grid: every point goes to the ray cast
    double x0 = points_[0].x, y0 = points_[0].y, x1 = x0, y1 = y0;
    for (const Xy& p : points_) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    const double size = std::max(x1 - x0, y1 - y0);
    const double cell = size / (kGridSize - 4);  // a ring of two cells all round the outline
    x0 -= 2 * cell, y0 -= 2 * cell;
    const double cellsPerUnit = 1.0 / cell;
    std::vector<std::uint8_t> cells(static_cast<size_t>(kGridSize) * kGridSize, kOutside);
    const double reach = kClearance + 1e-12;  // and room for the clipping's own rounding
    for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {
        const Xy a = points_[j], b = points_[i];
        const int cx0 = std::max(0, static_cast<int>((std::min(a.x, b.x) - reach - x0) * cellsPerUnit) - 1);
        const int cx1 = std::min(kGridSize - 1, static_cast<int>((std::max(a.x, b.x) + reach - x0) * cellsPerUnit) + 1);
        const int cy0 = std::max(0, static_cast<int>((std::min(a.y, b.y) - reach - y0) * cellsPerUnit) - 1);
        const int cy1 = std::min(kGridSize - 1, static_cast<int>((std::max(a.y, b.y) + reach - y0) * cellsPerUnit) + 1);
        for (int cy = cy0; cy <= cy1; ++cy) {
            for (int cx = cx0; cx <= cx1; ++cx) {
                const double bx0 = x0 + cx * cell, by0 = y0 + cy * cell;
                if (SegmentMeetsBox(a, b, bx0 - reach, by0 - reach, bx0 + cell + reach, by0 + cell + reach)) {
                    cells[static_cast<size_t>(cy) * kGridSize + cx] = kNearAnEdge;
                }
            }
        }
    }
    std::vector<double> crossings;
    for (int cy = 0; cy < kGridSize; ++cy) {
        const double y = y0 + (cy + 0.5) * cell;
        crossings.clear();
        for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {
            const Xy a = points_[j], b = points_[i];
            if ((a.y > y) != (b.y > y)) crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        for (int cx = 0; cx < kGridSize; ++cx) {
            std::uint8_t& c = cells[static_cast<size_t>(cy) * kGridSize + cx];
            if (c == kNearAnEdge) continue;
            const double x = x0 + (cx + 0.5) * cell;
            const auto right = std::count_if(crossings.begin(), crossings.end(), [&](double at) { return x < at; });
            c = right % 2 == 1 ? kInside : kOutside;
        }
    }
    // Four cells a byte: the grid's 16 KiB stay in the cache beside a batch's streaming rows, where one
    // byte a cell (64 KiB) missed it on all cores (this load was 5 % of a batch's time).
    grid.cells.assign(cells.size() / kCellsPerByte, 0);
    for (size_t k = 0; k < cells.size(); ++k) {
        grid.cells[k / kCellsPerByte] |= static_cast<std::uint8_t>(cells[k] << (2 * (k % kCellsPerByte)));
    }
    grid.x0 = x0, grid.y0 = y0, grid.cellsPerUnit = cellsPerUnit;
}

Placement LocusOutline::Locate(Xy p) const {
    Grid& grid = *grid_;
    // Building the grid costs some thousand ray casts: the first points take the ray cast.
    constexpr unsigned kRayCastsFirst = 64;
    if (grid.asked.load(std::memory_order_relaxed) < kRayCastsFirst) {
        grid.asked.fetch_add(1, std::memory_order_relaxed);
        return LocateByRayCast(p);
    }
    std::call_once(grid.built, [&] { BuildGrid(grid); });
    if (grid.cells.empty() || !std::isfinite(p.x) || !std::isfinite(p.y)) return LocateByRayCast(p);
    const double fx = std::floor((p.x - grid.x0) * grid.cellsPerUnit);
    const double fy = std::floor((p.y - grid.y0) * grid.cellsPerUnit);
    if (!(fx >= 0 && fx < kGridSize && fy >= 0 && fy < kGridSize)) return Placement::Outside;  // far from it
    const size_t k = static_cast<size_t>(fy) * kGridSize + static_cast<size_t>(fx);
    switch ((grid.cells[k / kCellsPerByte] >> (2 * (k % kCellsPerByte))) & 3U) {
        case kInside:
            return Placement::Inside;
        case kOutside:
            return Placement::Outside;
        default:
            return LocateByRayCast(p);
    }
}

Placement LocusOutline::LocateByRayCast(Xy p) const {
    if (points_.size() < 3 || !std::isfinite(p.x) || !std::isfinite(p.y)) return Placement::Outside;
    bool inside = false;
    double nearest = INFINITY;
    for (size_t i = 0, j = points_.size() - 1; i < points_.size(); j = i++) {  // edge j -> i; the last closes it
        const Xy a = points_[j], b = points_[i];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
        // Only an edge whose box comes within 2e-9 of p can lie within 1e-9 of it: the others need no distance.
        constexpr double kReach = 2e-9;
        if (p.x < std::min(a.x, b.x) - kReach || p.x > std::max(a.x, b.x) + kReach ||
            p.y < std::min(a.y, b.y) - kReach || p.y > std::max(a.y, b.y) + kReach) {
            continue;
        }
        const double ex = b.x - a.x, ey = b.y - a.y, length2 = ex * ex + ey * ey;
        const double t = length2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / length2, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
    }
    if (nearest <= 1e-9) return Placement::OnBoundary;
    return inside ? Placement::Inside : Placement::Outside;
}

}  // namespace calcframe::colour
