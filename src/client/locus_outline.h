// The spectral locus as the plug-in itself places it, closed by the purple line.
#pragma once

#include <vector>

#include "client/plugin_loader.h"
#include "locus/chromaticity.h"

namespace calcframe::client {

enum class Placement { Inside, OnBoundary, Outside };

class LocusOutline {
public:
    // The points of every whole wavelength from 360 nm to the observer's last, from the plug-in's
    // inverse at purity 100 %.
    LocusOutline(const PluginExports& plugin, int observerDegrees);

    [[nodiscard]] const std::vector<Xy>& Points() const { return points_; }
    // Where (x, y) lies against the closed outline; within 1e-9 of it counts as on it.
    [[nodiscard]] Placement Locate(Xy p) const;

private:
    std::vector<Xy> points_;
};

}  // namespace calcframe::client
