/* The one stdio function the callers use, from msvcrt.dll. */
#ifndef PACKAGING_STDIO_H
#define PACKAGING_STDIO_H
int printf(const char* format, ...);
#endif
