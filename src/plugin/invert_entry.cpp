// Exported entry of the inverse calculation; always against the equal-energy white.
#include "calcframe/calcframe.h"
#include "engine/dispatch.h"
#include "engine/masked_exceptions.h"
#include "observer_argument.h"

extern "C" CALCFRAME_API int32_t CalcFrame_Invert(int32_t observer, int32_t /*reserved*/, const double* input,
                                                  double* output) {
    if (output == nullptr) return kStatusRejected;
    if (input == nullptr) {
        output[0] = kInvalid;
        output[1] = kInvalid;
        return kStatusRejected;
    }
    // cppcheck-suppress unusedVariable ; a guard: it masks on entry and restores on return
    const calcframe::MaskedExceptions masked;
    return calcframe::PointFromSignedWavelength(calcframe::ObserverFromArgument(observer), input[0], input[1], output);
}
