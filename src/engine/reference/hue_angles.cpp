#include "engine/reference/hue_angles.h"

#include <cmath>

#include "engine/numeric.h"

namespace calcframe {

int BuildHueAngles(const SpectralLocus& locus, const YxyTriple& white, HueAngleTable& angles) {
    // Locals, so that the stores into the table need not reload the white or the first angle.
    const double xw = white.x;
    const double yw = white.y;
    double first = 0.0;
    bool turnsBack = false;  // whether any direction turns back against the one before it
    for (int i = 0; i < kLocusSize; ++i) {
        const double dx = locus[i].x - xw;
        const double dy = locus[i].y - yw;
        if (dx == 0.0 && dy == 0.0) {
            angles[i] = kInvalid;  // earlier entries keep their angles, later ones are not written
            return 0;
        }
        double a = std::atan2(dy, dx) * kDegreesPerRadian;
        if (a < 0.0) a += 360.0;
        // Every direction goes onto the branch that ends at the 360-nm direction.
        if (i == 0) {
            first = a;
        } else {
            if (a > first) a -= 360.0;
            turnsBack = turnsBack || a > angles[i - 1];
        }
        angles[i] = a;
    }
    // Where the locus turns back on itself as seen from the white, flatten the turn-back to the
    // neighbour nearer 550 nm, so that the table never increases with wavelength. A table that
    // never increases already is left as it is, which is what the clamps would do to it.
    if (turnsBack) {
        for (int i = kAnchorIndex + 1; i < kLocusSize; ++i) {
            if (angles[i] > angles[i - 1]) angles[i] = angles[i - 1];
        }
        for (int i = kAnchorIndex - 1; i >= 0; --i) {
            if (angles[i] < angles[i + 1]) angles[i] = angles[i + 1];
        }
    }
    return 1;
}

}  // namespace calcframe
