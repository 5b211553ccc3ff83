// The convex hull of an observer's tabulated locus points (its 360 nm and last points joined by the
// purple line): every mixture of monochromatic light lies inside it, so a point outside it is no real
// colour. The 1-nm polyline is not convex (97 concave vertices for 2 degrees): the chords beyond it
// hold real mixtures of neighbouring wavelengths.
#pragma once

#include <vector>

#include "colour/locus_outline.h"
#include "locus/chromaticity.h"

namespace calcframe::colour {

class LocusHull {
public:
    explicit LocusHull(const Observer& observer);

    // Outside by more than 1e-9 (the boundary and points within 1e-9 of it count as inside): in
    // constant time for all but points near the hull, by the locus outline's grid and ray cast.
    [[nodiscard]] bool Outside(Xy p) const;

    // The hull's corners, counter-clockwise.
    [[nodiscard]] const std::vector<Xy>& Corners() const { return corners_; }

private:
    static std::vector<Xy> CornersOf(const Observer& observer);

    std::vector<Xy> corners_;
    LocusOutline polygon_;
};

// The hull of the observer's locus, made once.
const LocusHull& HullFor(const Observer& observer);

}  // namespace calcframe::colour
