// The built-in spectral loci of the two standard observers and their selection by observer code.
#pragma once

#include <cstdint>

#include "locus/locus_point.h"
#include "generated/locus_tables.h"

namespace calcframe {

constexpr int kAnchorIndex = 190;           // 550 nm: the hue-angle clamps and the wavelength search start here
constexpr int kPurpleEnd = kLocusSize - 1;  // the purple line joins entry 0 and this entry, for both observers

// Only the low 16 bits of an observer argument count, read as a signed number; 2 is the 10 degree observer.
constexpr bool IsTenDegree(std::int32_t observer) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(observer & 0xFFFF)) == 2;
}

constexpr const SpectralLocus& LocusFor(std::int32_t observer) {
    return IsTenDegree(observer) ? kLocusCie1964 : kLocusCie1931;
}

// Index of the last wavelength the calculations report: 701 nm (10 degree) or 699 nm (2 degree).
constexpr int LastLocusIndex(std::int32_t observer) { return IsTenDegree(observer) ? 341 : 339; }

// Highest wavelength, in nm, that the inverse calculation accepts.
constexpr double MaxWavelength(std::int32_t observer) { return IsTenDegree(observer) ? 701.0 : 699.0; }

}  // namespace calcframe
