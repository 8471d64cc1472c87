/* The stdlib functions the callers use, from msvcrt.dll. */
#ifndef PACKAGING_STDLIB_H
#define PACKAGING_STDLIB_H
#include <stddef.h>
void* calloc(size_t count, size_t size);
void free(void* block);
void exit(int status);
#endif
