/*
 * Holds the two shared window counters and the rule that shortens a window under fast rotation or
 * after recent stillness.
 */
#include "window_counter.h"

#include "constants.h"

namespace orvo {

std::atomic<int32_t> acc_window{28};
std::atomic<int32_t> mag_window{28};

namespace {
constexpr double kTenDegPerSecond = 0.17453292519943278;
}

int32_t update_window(int32_t& w, const TrackerState& s) {
    w = w + 1;
    int32_t limit = 28;
    const double norm = s.gyro_rate_norm;
    if (norm > kTenDegPerSecond) {  // false for NaN
        limit = static_cast<int32_t>(28.0 / norm * kTenDegPerSecond);
        // Above about 4.89 the quotient truncates to 0; the window must keep one element.
        if (limit == 0) limit = 1;
    }
    if (w > limit) w = limit;
    const uint8_t c = s.euler_alt_frame != 0 ? s.gyro_still_count[3] : s.gyro_still_count[0];
    // From 12 on, the count less 10 replaces the window: 12 gives 2.
    if (c >= 1 && c <= 11) {
        w = 1;
    } else if (c >= 12) {
        // A caller-stored count above 38 must not reach past the history.
        w = c - 10 > kHistoryLength ? kHistoryLength : c - 10;
    }
    return w;
}

}  // namespace orvo
