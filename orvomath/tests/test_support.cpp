#include "test_support.h"

#include "window_counter.h"

namespace orvo_test {

TrackerState make_state(int32_t mode, uint32_t options) {
    TrackerState s;
    std::memset(&s, 0, sizeof s);
    s.mode_code = mode;
    s.calc_options = options;
    s.comp_gain = 0.05;
    s.rate_tolerance_deg = 1.0;
    s.mag_inclination_deg = 60.0;
    for (int i = 0; i < 3; ++i) {
        s.gyro_sensitivity[i] = 2.0;
        s.gyro_offset[i] = 2.0;
    }
    s.acc_scale_z = 1.0;
    return s;
}

void reset_windows() {
    orvo::acc_window = 28;
    orvo::mag_window = 28;
}

namespace {

template <typename F>
void each_reserved(TrackerState& s, F f) {
    f(s.reserved_0, sizeof s.reserved_0);
    f(s.reserved_1, sizeof s.reserved_1);
    f(s.reserved_2, sizeof s.reserved_2);
    f(s.reserved_3, sizeof s.reserved_3);
    f(s.reserved_4, sizeof s.reserved_4);
    f(s.reserved_5, sizeof s.reserved_5);
    f(s.reserved_6, sizeof s.reserved_6);
    f(s.reserved_7, sizeof s.reserved_7);
    f(s.reserved_8, sizeof s.reserved_8);
    f(s.reserved_9, sizeof s.reserved_9);
    f(s.reserved_10, sizeof s.reserved_10);
    for (GyroAxisBlock& b : s.gyro_axis) {
        f(b.reserved_0, sizeof b.reserved_0);
        f(b.reserved_1, sizeof b.reserved_1);
    }
}

}  // namespace

void fill_reserved(TrackerState& s, uint8_t pattern) {
    each_reserved(s, [&](uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(pattern + i);
    });
}

bool reserved_intact(const TrackerState& s, uint8_t pattern) {
    bool ok = true;
    each_reserved(const_cast<TrackerState&>(s), [&](uint8_t* p, size_t n) {
        for (size_t i = 0; i < n; ++i) ok = ok && p[i] == static_cast<uint8_t>(pattern + i);
    });
    return ok;
}

}  // namespace orvo_test
