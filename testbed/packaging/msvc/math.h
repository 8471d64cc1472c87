/* isfinite without a C runtime's headers. */
#ifndef PACKAGING_MATH_H
#define PACKAGING_MATH_H
#define isfinite(x) __builtin_isfinite(x)
#endif
