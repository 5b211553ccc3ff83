// Many samples under one white and observer: the white's chromaticity and its hue-angle table made once
// (342 arc tangents), then per sample one arc tangent and a search by halves. Every status and result
// is CalcFrame_Absolute's for the same arguments, bit for bit, in the rounding mode the white was
// prepared in (docs/fast-path.md, "Many samples under one white"). The exports stay one call each.
#pragma once

#include <cstdint>

#include "calcframe/calcframe.h"
#include "engine/reference/hue_angles.h"
#include "locus/observer.h"

namespace calcframe {

class PreparedWhite {
public:
    // The white CalcFrame_Absolute would take from these arguments (whiteXyz read only when the low 16
    // bits of whiteSelect are not 0), and its table.
    PreparedWhite(const Observer& observer, std::int32_t whiteSelect, const XyzTriple* whiteXyz);

    // CalcFrame_Absolute's status and result for a sample of kind 3 with these x and y (slot 0 signed).
    // Reads only the prepared white and the constant tables: one object serves any number of threads.
    int Absolute(double x, double y, DominantResult& result) const;

private:
    const Observer* observer_;
    YxyTriple white_;
    bool usable_ = false;  // false: every sample fails as the export fails, with three kInvalid
    HueAngleTable angles_ = {};
};

}  // namespace calcframe
