#include "engine/hue_angles.h"

#include <cmath>

#include "engine/numeric.h"

namespace calcframe {

int BuildHueAngles(const SpectralLocus& locus, const YxyTriple& white, HueAngleTable& angles) {
    for (int i = 0; i < kLocusSize; ++i) {
        const double dx = locus[i].x - white.x;
        const double dy = locus[i].y - white.y;
        if (dx == 0.0 && dy == 0.0) {
            angles[i] = kInvalid;  // earlier entries keep their angles, later ones are not written
            return 0;
        }
        double a = std::atan2(dy, dx) * kDegreesPerRadian;
        if (a < 0.0) a += 360.0;
        // Every direction goes onto the branch that ends at the 360-nm direction.
        if (i > 0 && a > angles[0]) a -= 360.0;
        angles[i] = a;
    }
    // Where the locus turns back on itself as seen from the white, flatten the turn-back to the
    // neighbour nearer 550 nm, so that the table never increases with wavelength.
    for (int i = kAnchorIndex + 1; i < kLocusSize; ++i) {
        if (angles[i] > angles[i - 1]) angles[i] = angles[i - 1];
    }
    for (int i = kAnchorIndex - 1; i >= 0; --i) {
        if (angles[i] < angles[i + 1]) angles[i] = angles[i + 1];
    }
    return 1;
}

}  // namespace calcframe
