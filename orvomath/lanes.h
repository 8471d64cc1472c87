// Run-time choice between the scalar kernels and the 4-wide ones (AVX2 on
// x86-64; never FMA, so every lane rounds exactly as the scalar code does).
// The 32-bit build and processors without AVX2 run the scalar kernels.
#ifndef ORVOMATH_LANES_H
#define ORVOMATH_LANES_H

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ORVO_WIDE_LANES 1
#define ORVO_WIDE __attribute__((target("avx2")))
#else
#define ORVO_WIDE_LANES 0
#endif

#include <atomic>

namespace orvo {

// 0 until the first call decides; then 1 (scalar kernels) or 2 (wide).
// Any thread may decide; each finds the same answer.
extern std::atomic<int> lane_choice;
int decide_lanes();

// Whether the 4-wide kernels run: the processor has them and the scalar
// ones are not forced. Decided on the first call, not at load.
inline bool wide_lanes() {
    const int choice = lane_choice.load(std::memory_order_relaxed);
    return (choice != 0 ? choice : decide_lanes()) == 2;
}

// Internal hook (not exported): the tests force the scalar kernels on a
// processor with wide lanes, to compare the two byte for byte.
void force_scalar_lanes(bool scalar);

}  // namespace orvo

#endif
