#include "engine/reference/dominant.h"

#include <cmath>

#include "engine/forward_steps.h"
#include "engine/numeric.h"

namespace calcframe {
int FindDominant(const Observer& observer, const YxyTriple& sample, const YxyTriple& white, const HueAngleTable& angles,
                 DominantResult& result) {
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
        int g = last;
        for (int i = kAnchorIndex + 1; i < last; ++i) {
            if (angles[i] <= theta) {
                g = i;
                break;
            }
        }
        lo = g - 1;
        hi = g;
        const double w = angles[hi] - angles[lo];
        wavelength = w != 0.0 ? ((theta - angles[lo]) / w + 360.0) + lo : 360.0 + lo;
    } else {
        int g = -1;
        for (int i = kAnchorIndex; i >= 0; --i) {
            if (angles[i] >= theta) {
                g = i;
                break;
            }
        }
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
