#include "engine/prepared_white.h"

#include <cmath>

#include "engine/forward_steps.h"
#include "engine/masked_exceptions.h"
#include "engine/numeric.h"
#include "engine/reference/dominant.h"
#include "locus/chromaticity.h"

namespace calcframe {

PreparedWhite::PreparedWhite(const Observer& observer, std::int32_t whiteSelect, const XyzTriple* whiteXyz)
    : observer_(&observer), white_(kEqualEnergyWhite) {
    // cppcheck-suppress unusedVariable ; a guard, as in the export
    const MaskedExceptions masked;
    if ((whiteSelect & 0xFFFF) != 0) {
        Xy xy{};
        if (whiteXyz == nullptr || !UsableWhiteSum(ChromaticityOf(*whiteXyz, xy))) return;
        white_ = {whiteXyz->Y, xy.x, xy.y};
    }
    // The export's tests of the white (UsableInputs' half) and its table, made once.
    usable_ =
        std::isfinite(white_.x) && std::isfinite(white_.y) && BuildHueAngles(observer.locus, white_, angles_) == 1;
}

int PreparedWhite::Absolute(double x, double y, DominantResult& result) const {
    // cppcheck-suppress unusedVariable ; a guard, as in the export
    const MaskedExceptions masked;
    const YxyTriple sample = {100.0, x, y};
    if (!usable_ || !UsableInputs(sample, white_)) return FailDominant(result);
    const int status = FindDominant(*observer_, sample, white_, angles_, result, TableSearch::Halving);
    if (status == kStatusSuccess) result.wavelength = result.sign * result.wavelength;
    return status;
}

}  // namespace calcframe
