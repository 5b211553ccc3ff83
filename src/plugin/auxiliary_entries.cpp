// Exported difference of two results, and the two entries the plug-in does not support.
#include "calcframe/calcframe.h"
#include "engine/masked_exceptions.h"

extern "C" CALCFRAME_API int32_t CalcFrame_Difference(const DominantResult* a, const DominantResult* b,
                                                      DominantResult* out) {
    if (a == nullptr || b == nullptr || out == nullptr) return kStatusRejected;
    // cppcheck-suppress unusedVariable ; a guard: it masks on entry and restores on return
    const calcframe::MaskedExceptions masked;  // infinities from a caller: inf - inf must not trap
    // Each slot is read before it is written, so out may be a or b.
    out->wavelength = b->wavelength - a->wavelength;
    out->purity = b->purity - a->purity;
    out->sign = b->sign - a->sign;
    return kStatusSuccess;
}

extern "C" CALCFRAME_API int32_t CalcFrame_Equation(void) { return kStatusRejected; }

extern "C" CALCFRAME_API int32_t CalcFrame_GetStringResult(void) { return kStatusRejected; }
