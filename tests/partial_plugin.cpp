// A library that offers only one of the plug-in's entries: hosts must refuse it by name.
#include "calcframe/calcframe.h"

extern "C" CALCFRAME_API int32_t CalcFrame_Absolute(int32_t, int32_t, const ColorData*, const void*, const XyzTriple*,
                                                    DominantResult*) {
    return 0;
}
