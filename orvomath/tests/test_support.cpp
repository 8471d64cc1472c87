/*
 * Builds zero-based records for the tests, restarts the shared window counters, and forwards
 * reserved-area filling and checking to orvo_testkit.
 */
#include "test_support.h"

#include "record_fields.h"
#include "window_counter.h"

namespace orvo_test {

TrackerState make_state(int32_t mode, uint32_t options) {
    TrackerState s;
    // Clears padding as well, because same_record compares whole records with memcmp.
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
    // The counters outlive any record, so without this a test starts from the window an earlier
    // one left, such as 1 after fast rotation.
    orvo::acc_window = 28;
    orvo::mag_window = 28;
}

void fill_reserved(TrackerState& s, uint8_t pattern) { orvo_testkit::fill_reserved(s, pattern); }

bool reserved_intact(const TrackerState& s, uint8_t pattern) { return orvo_testkit::reserved_intact(s, pattern); }

}  // namespace orvo_test
