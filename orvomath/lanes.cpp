/*
 * Decides once between scalar and wide kernels and caches the answer in lane_choice, so later
 * calls skip the processor test.
 */
#include "lanes.h"

namespace orvo {

int lane_choice = 0;

namespace {

bool forced_scalar = false;

bool processor_has_wide_lanes() {
#if ORVO_WIDE_LANES
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

int decide_lanes() {
    lane_choice = !forced_scalar && processor_has_wide_lanes() ? 2 : 1;
    return lane_choice;
}

void force_scalar_lanes(bool scalar) {
    forced_scalar = scalar;
    // Zero makes the next wide_lanes call decide again.
    lane_choice = 0;
}

}  // namespace orvo
