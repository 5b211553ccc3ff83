// A white point the plug-in is mostly called with, and the entries around 550 nm over which its
// hue-angle table provably falls (the generated kMonotoneWhites lists them).
#pragma once

namespace calcframe {

struct MonotoneWhite {
    int observer;  // the observer's index in kObservers
    double x, y;  // the white's chromaticity as the engine computes it
    int up, down;
    const double* guide;  // the table's angles, as guesses to be checked, or nullptr
};

}  // namespace calcframe
