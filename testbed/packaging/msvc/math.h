/* The math functions the callers use, from msvcrt.dll, without a C
 * runtime's headers. */
#ifndef PACKAGING_MATH_H
#define PACKAGING_MATH_H
#define isfinite(x) __builtin_isfinite(x)
double sin(double x);
double cos(double x);
#endif
