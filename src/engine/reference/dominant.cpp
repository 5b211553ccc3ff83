#include "engine/reference/dominant.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/forward_steps.h"
#include "engine/numeric.h"

namespace calcframe {
namespace {

// The first of entries 191 ... last - 1 at or below theta, or last when none is.
int FirstAtOrBelow(const HueAngleTable& angles, int last, double theta, TableSearch search) {
    if (search == TableSearch::Halving) {  // entries 191 ... last - 1 never rise: the scan's index by halves
        const double* const table = std::begin(angles);
        return static_cast<int>(
            std::partition_point(table + kAnchorIndex + 1, table + last, [theta](double a) { return !(a <= theta); }) -
            table);
    }
    for (int i = kAnchorIndex + 1; i < last; ++i) {
        if (angles[i] <= theta) return i;
    }
    return last;
}

// The first of entries 190, 189, ..., 0 at or above theta, or -1 when none is.
int LastAtOrAbove(const HueAngleTable& angles, double theta, TableSearch search) {
    if (search == TableSearch::Halving) {  // entries 0 ... 190 never rise: those at or above theta come first
        const double* const table = std::begin(angles);
        return static_cast<int>(
                   std::partition_point(table, table + kAnchorIndex + 1, [theta](double a) { return a >= theta; }) -
                   table) -
               1;
    }
    for (int i = kAnchorIndex; i >= 0; --i) {
        if (angles[i] >= theta) return i;
    }
    return -1;
}

}  // namespace

int FindDominant(const Observer& observer, const YxyTriple& sample, const YxyTriple& white, const HueAngleTable& angles,
                 DominantResult& result, TableSearch search) {
    const SpectralLocus& locus = observer.locus;
    const int last = observer.lastIndex;
    const double dx = sample.x - white.x;
    const double dy = sample.y - white.y;
    if (dx == 0.0 && dy == 0.0) {
        result = {kInvalid, 0.0, 1.0};
        return 0;
    }
    double theta = std::atan2(dy, dx) * kDegreesPerRadian;
    if (theta < 0.0) theta += 360.0;
    result.sign = 1.0;

    // Beyond the 360-nm direction: onto the table's branch, and into the purple sector if it is there,
    // where the opposite direction gives the complementary wavelength.
    if (theta > angles[0]) {
        theta -= 360.0;
        if (angles[last] > theta) {
            theta += 180.0;
            result.sign = -1.0;
        }
    }

    // Bracket theta between neighbouring entries, searching away from 550 nm.
    int lo = 0;
    int hi = 0;
    double wavelength = 0.0;
    if (theta < angles[kAnchorIndex]) {
        const int g = FirstAtOrBelow(angles, last, theta, search);
        lo = g - 1;
        hi = g;
        const double w = angles[hi] - angles[lo];
        wavelength = w != 0.0 ? ((theta - angles[lo]) / w + 360.0) + lo : 360.0 + lo;
    } else {
        const int g = LastAtOrAbove(angles, theta, search);
        if (g < 0) return FailDominant(result);  // white far outside the locus: no direction brackets the sample
        lo = g;
        hi = g + 1;
        const double w = angles[hi] - angles[lo];
        wavelength = w != 0.0 ? ((theta - angles[lo]) / w + 360.0) + lo : 360.0 + hi;
    }
    result.wavelength = wavelength;

    return PurityAlong(locus, lo, hi, white, dx, dy, result);
}

int CheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                        const Observer& observer) {
    if (!UsableInputs(sample, white)) return FailDominant(result);
    HueAngleTable angles;
    if (BuildHueAngles(observer.locus, white, angles) == 0) return FailDominant(result);
    return FindDominant(observer, sample, white, angles, result);
}

}  // namespace calcframe
