// An observer as data: one record per row of data/observers.csv (src/generated/observers.h holds
// them). The engine takes a record; the exports find it from their observer code, the front ends
// from a name (client/observer.h).
#pragma once

#include <cstdint>

#include "locus/locus_point.h"

namespace calcframe {

struct Observer {
    int index;  // its place in kObservers (and in every table kept by observer)
    const char* id;  // "cie1931-2"
    int degrees;  // the field size: the number the front ends accept for it
    std::int32_t abiCode;  // the exports' observer argument for it
    const char* shortName;  // "1931 2 deg": in the batch's output and `info`
    const char* label;  // "CIE 1931 2° observer" (UTF-8): on diagrams
    const char* colourScienceName;  // accepted as its name too
    const SpectralLocus& locus;
    int lastIndex;  // the last entry wavelengths reach
    double lastNm;  // its wavelength: the highest the calculations report or accept
    const std::uint8_t* hueUp;  // the fast path's cells (generated/hue_regions.h)
    const std::uint8_t* hueDown;
    const std::uint8_t* hueClear;
};

}  // namespace calcframe
