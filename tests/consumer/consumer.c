/* Links the plug-in and calls it: prints the dominant wavelength of (0.45, 0.41) for white E. */
#include <stdio.h>

#include "calcframe/calcframe.h"

int main(void) {
    const YxyTriple sample = {100.0, 0.45, 0.41};
    const ColorData data = {kColorDataYxy, &sample};
    DominantResult result;
    if (CalcFrame_Absolute(kObserver2Degree, 0, &data, NULL, NULL, &result) != kStatusSuccess) return 1;
    printf("%.9f %.9f\n", result.wavelength, result.purity);
    return 0;
}
