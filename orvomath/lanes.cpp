/*
 * Settles the kernel choice from the processor's features and the forcing flag, then keeps it for
 * later calls.
 */
#include "lanes.h"

namespace orvo {

std::atomic<int> lane_choice{0};

namespace {

std::atomic<bool> forced_scalar{false};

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
    const int choice = !forced_scalar.load(std::memory_order_relaxed) && processor_has_wide_lanes() ? 2 : 1;
    lane_choice.store(choice, std::memory_order_relaxed);
    return choice;
}

void force_scalar_lanes(bool scalar) {
    forced_scalar.store(scalar, std::memory_order_relaxed);
    // Back to undecided, so that the next wide_lanes() call decides again under the new flag.
    lane_choice.store(0, std::memory_order_relaxed);
}

}  // namespace orvo
