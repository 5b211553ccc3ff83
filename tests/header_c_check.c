/* The public header as a C host sees it. */
#include "calcframe/calcframe.h"

int32_t CallThroughPointers(CalcFrame_AbsoluteFn absolute, const ColorData* data, DominantResult* result) {
    return absolute(kObserver2Degree, 0, data, 0, 0, result) == kStatusSuccess ? 1 : 0;
}
