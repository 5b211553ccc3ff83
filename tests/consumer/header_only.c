/* A host that loads the plug-in by path needs the header alone: its records and pointer types. */
#include <stdio.h>

#include "calcframe/calcframe.h"

int main(void) {
    CalcFrame_AbsoluteFn absolute = NULL;
    printf("%d %d\n", (int)sizeof(ItemRecord), absolute == NULL);
    return 0;
}
