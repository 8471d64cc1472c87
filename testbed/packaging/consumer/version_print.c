/* Prints the header's version macros: "1.0.0 1 0 0". */
#include <stdio.h>

#include "orvomath.h"

int main(void) {
    printf("%s %d %d %d\n", ORVOMATH_VERSION, ORVOMATH_VERSION_MAJOR, ORVOMATH_VERSION_MINOR, ORVOMATH_VERSION_PATCH);
    return 0;
}
