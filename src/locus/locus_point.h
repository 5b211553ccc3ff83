// One chromaticity point of a spectral locus, and the size of the built-in loci.
#pragma once

namespace calcframe {

// Chromaticity (x, y) of a monochromatic stimulus.
struct LocusPoint {
    double x;
    double y;
};

constexpr int kLocusSize = 342;  // 360 nm to 701 nm in 1-nm steps
constexpr int kFirstWavelength = 360;  // nm of entry 0
constexpr int kAnchorIndex = 190;  // 550 nm: the hue-angle clamps and the wavelength search start here
constexpr int kPurpleEnd = kLocusSize - 1;  // the purple line joins entry 0 and this entry, for every observer

// Entry i belongs to 360 + i nm.
using SpectralLocus = LocusPoint[kLocusSize];

}  // namespace calcframe
