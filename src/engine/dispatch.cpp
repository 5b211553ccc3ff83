#include "engine/dispatch.h"

#include <cmath>

#include "engine/fast/fast_dominant.h"
#include "engine/fast/fast_inverse.h"
#include "engine/forward_steps.h"
#include "engine/numeric.h"
#include "engine/reference/dominant.h"
#include "locus/chromaticity.h"

namespace calcframe {

int DominantFromColorData(const Observer& observer, std::int32_t whiteSelect, const ColorData* data,
                          const XyzTriple* whiteXyz, DominantResult& result) {
    if (data == nullptr || data->kind != kColorDataYxy || data->values == nullptr) return FailDominant(result);
    YxyTriple white = kEqualEnergyWhite;
    if ((whiteSelect & 0xFFFF) != 0) {
        Xy xy{};
        // No chromaticity for a zero, negative or NaN sum: a failure, not the white (kInvalid, kInvalid).
        if (whiteXyz == nullptr || !UsableWhiteSum(ChromaticityOf(*whiteXyz, xy))) return FailDominant(result);
        white = {whiteXyz->Y, xy.x, xy.y};
    }
    const YxyTriple& sample = *data->values;
    const int status = FastCheckedFindDominant(sample, white, result, observer);
    return status != kFastUndecided ? status : CheckedFindDominant(sample, white, result, observer);
}

int PointFromSignedWavelength(const Observer& observer, double signedWavelength, double purity, double* output) {
    DominantResult record = {signedWavelength, purity, 1.0};
    if (record.wavelength < 0.0) {  // -0.0 stays as it is and fails the range test
        record.wavelength = std::fabs(record.wavelength);
        record.sign = -1.0;
    }
    return FastCheckedPointFromDominant(record, output, observer);  // never undecided
}

}  // namespace calcframe
