// The public header as a C++ host sees it.
#include "calcframe/calcframe.h"

int CallThroughPointers(CalcFrame_AbsoluteFn absolute, const ColorData* data, DominantResult* result) {
    return absolute(kObserver2Degree, 0, data, nullptr, nullptr, result) == kStatusSuccess ? 1 : 0;
}
