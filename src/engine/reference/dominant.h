// The reference forward calculation: chromaticity to dominant (or complementary) wavelength and
// excitation purity, through the whole hue-angle table. The fast path must give its doubles.
#pragma once

#include "calcframe/calcframe.h"
#include "engine/reference/hue_angles.h"

namespace calcframe {

// How the sample's direction is bracketed: the scans as written, or halving the range, which finds the
// same entries because a built table never increases (for many samples under one white).
enum class TableSearch { Scan, Halving };

// The geometric core. Writes (wavelength >= 0, purity, sign) into result and returns 1, or a failure
// triple and 0. Only x and y of sample and white are read.
int FindDominant(const Observer& observer, const YxyTriple& sample, const YxyTriple& white, const HueAngleTable& angles,
                 DominantResult& result, TableSearch search = TableSearch::Scan);

// Range test of sample and white, locus selection and hue-angle table, then FindDominant.
int CheckedFindDominant(const YxyTriple& sample, const YxyTriple& white, DominantResult& result,
                        const Observer& observer);

}  // namespace calcframe
