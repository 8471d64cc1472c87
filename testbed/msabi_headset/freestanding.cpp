// What a Microsoft-target compile expects from the C runtime, for a DLL
// linked without one: the floating-point marker and the memory routines the
// compiler may call for copies and clears.
extern "C" {

int _fltused = 0;

void* memset(void* target, int value, unsigned int size) {
    unsigned char* p = static_cast<unsigned char*>(target);
    for (unsigned int i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(value);
    return target;
}

void* memcpy(void* target, const void* source, unsigned int size) {
    unsigned char* p = static_cast<unsigned char*>(target);
    const unsigned char* q = static_cast<const unsigned char*>(source);
    for (unsigned int i = 0; i < size; ++i) p[i] = q[i];
    return target;
}
}
