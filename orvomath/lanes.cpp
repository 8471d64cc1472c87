#include "lanes.h"

namespace orvo {

namespace {

enum Choice { undecided, scalar, wide };
Choice choice = undecided;
bool forced_scalar = false;

Choice detect() {
#if ORVO_WIDE_LANES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return wide;
#endif
    return scalar;
}

}  // namespace

bool wide_lanes() {
    if (choice == undecided) choice = detect();
    return choice == wide && !forced_scalar;
}

void force_scalar_lanes(bool scalar_only) { forced_scalar = scalar_only; }

}  // namespace orvo
