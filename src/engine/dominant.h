// Forward calculation: chromaticity to dominant (or complementary) wavelength and excitation purity.
#pragma once

#include <cstdint>

#include "calcframe/calcframe.h"
#include "engine/hue_angles.h"

namespace calcframe {

// The geometric core. Writes (wavelength >= 0, purity, sign) into result and returns 1, or a failure
// triple and 0. Only x and y of sample and white are read.
int FindDominant(const SpectralLocus& locus, const YxyTriple& sample, const YxyTriple& white, std::int32_t observer,
                 const HueAngleTable& angles, DominantResult& result);

// Range test of sample and white, locus selection and hue-angle table, then FindDominant.
int CheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                        std::int32_t observer);

// Kind test and choice of white point, then the calculation (FastCheckedFindDominant, which gives
// CheckedFindDominant's doubles). The sign is not yet applied to slot 0.
int DominantFromColorData(std::int32_t observer, std::int32_t whiteSelect, const ColorData* data,
                          const XyzTriple* whiteXyz, DominantResult& result);

}  // namespace calcframe
