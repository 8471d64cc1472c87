/* A library of the next major version, for the bindings' version checks:
 * the nine exports, doing nothing, under the SONAME liborvomath.so.2. */
#if defined(__GNUC__)
#define EXPORT __attribute__((visibility("default")))
#else
#define EXPORT
#endif

EXPORT void* All_Calc_Orvo(void* state) { return state; }
EXPORT void Gyro_Calc(void* state) { (void)state; }
EXPORT void Acc_Calc(void* state) { (void)state; }
EXPORT void Mag_Calc(void* state) { (void)state; }
EXPORT void Mz_Calc(void* state) { (void)state; }
EXPORT void Comp_Calc(void* state) { (void)state; }
EXPORT void Handle_Calc(void* state) { (void)state; }
EXPORT void Euler_Conv(void* state) { (void)state; }
EXPORT void* Locate_Calc(void* state) { return state; }
