/* Process entry for a console program linked without a C runtime's start-up
 * code: msvcrt.dll initialises itself; exit() flushes stdout. */
#include <stdlib.h>

int main(void);

/* Referenced by the compiler wherever floating point is used. */
int _fltused = 0;

void mainCRTStartup(void) { exit(main()); }
