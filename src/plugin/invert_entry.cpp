// Exported entry of the inverse calculation; always against the equal-energy white.
#include <cmath>

#include "calcframe/calcframe.h"
#include "engine/fast_inverse.h"

extern "C" CALCFRAME_API int32_t CalcFrame_Invert(int32_t observer, int32_t /*reserved*/, const double* input,
                                                  double* output) {
    if (output == nullptr) return kStatusRejected;
    if (input == nullptr) {
        output[0] = kInvalid;
        output[1] = kInvalid;
        return kStatusRejected;
    }
    DominantResult record = {input[0], input[1], 1.0};
    if (record.wavelength < 0.0) {  // -0.0 stays as it is and fails the range test
        record.wavelength = std::fabs(record.wavelength);
        record.sign = -1.0;
    }
    return calcframe::FastCheckedPointFromDominant(record, output, observer);
}
