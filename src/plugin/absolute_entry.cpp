// Exported entry of the forward calculation.
#include "calcframe/calcframe.h"
#include "engine/dispatch.h"
#include "engine/masked_exceptions.h"
#include "observer_argument.h"

extern "C" CALCFRAME_API int32_t CalcFrame_Absolute(int32_t observer, int32_t whiteSelect, const ColorData* data,
                                                    const void* /*reserved*/, const XyzTriple* whiteXyz,
                                                    DominantResult* result) {
    if (result == nullptr) return kStatusFailure;
    // cppcheck-suppress unusedVariable ; a guard: it masks on entry and restores on return
    const calcframe::MaskedExceptions masked;
    const int status = calcframe::DominantFromColorData(calcframe::ObserverFromArgument(observer), whiteSelect, data,
                                                        whiteXyz, *result);
    if (status == kStatusSuccess) result->wavelength = result->sign * result->wavelength;
    return status;
}
