// The two process-wide averaging-window counters and their update rule.
#ifndef ORVOMATH_WINDOW_COUNTER_H
#define ORVOMATH_WINDOW_COUNTER_H

#include <stdint.h>

#include <atomic>

#include "orvomath.h"

namespace orvo {

// 28 at load; shared by every record in the process. Atomic, so that calls
// on separate threads are no data race; they still move each other's
// windows.
extern std::atomic<int32_t> acc_window;
extern std::atomic<int32_t> mag_window;

// Grows w by one, caps it by the rotation-rate limit and lets the leading
// frame's stillness count override it. Returns the new window, 1 to 28.
int32_t update_window(int32_t& w, const TrackerState& s);
inline int32_t update_window(std::atomic<int32_t>& w, const TrackerState& s) {
    int32_t v = w.load(std::memory_order_relaxed);
    update_window(v, s);
    w.store(v, std::memory_order_relaxed);
    return v;
}

}  // namespace orvo

#endif
