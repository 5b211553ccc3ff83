// The spectral locus as the plug-in itself places it, closed by the purple line, and where a point
// lies against it: for every batch row, so in constant time for all but the points near the outline.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "client/plugin_loader.h"
#include "locus/chromaticity.h"
#include "locus/observers.h"

namespace calcframe::colour {

enum class Placement { Inside, OnBoundary, Outside };

class LocusOutline {
public:
    // The points of every whole wavelength from 360 nm to the observer's last, from the plug-in's
    // inverse at purity 100 %.
    LocusOutline(const client::PluginExports& plugin, const Observer& observer);
    // Any closed polygon by its corners (the locus's convex hull): the same grid and ray cast.
    explicit LocusOutline(std::vector<Xy> corners) : points_(std::move(corners)) {}

    [[nodiscard]] const std::vector<Xy>& Points() const { return points_; }

    // Where (x, y) lies against the closed outline; within 1e-9 of it counts as on it. Always the ray
    // cast's answer: the first calls are ray casts (a one-sample command never builds the grid); after
    // them a grid of cells answers for every cell that no edge comes near, the ray cast for the rest.
    // Safe on many threads.
    [[nodiscard]] Placement Locate(Xy p) const;

    // The reference: a ray cast over every edge, and the distance to those whose box comes near.
    [[nodiscard]] Placement LocateByRayCast(Xy p) const;

private:
    enum Cell : std::uint8_t { kOutside, kInside, kNearAnEdge };
    struct Grid {
        std::atomic<unsigned> asked{0};  // ray casts before the grid is built
        std::once_flag built;
        double x0 = 0.0, y0 = 0.0, cellsPerUnit = 0.0;  // cell (i, j) is [x0 + i / cellsPerUnit, ...) x ...
        std::vector<std::uint8_t> cells;  // kGridSize rows of kGridSize cells, row by row, four a byte
    };
    void BuildGrid(Grid& grid) const;

    std::vector<Xy> points_;
    std::unique_ptr<Grid> grid_ = std::make_unique<Grid>();
};

}  // namespace calcframe::colour
