// All_Calc_Orvo: stage order, the option and mode gates, the result.
#include <gtest/gtest.h>

#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;

// A still record whose leading-frame counters sit at the capture count of
// Handle_Calc; options without bits 1 and 2 keep the counters where they are.
TrackerState capture_ready(int32_t mode, uint32_t options) {
    TrackerState s = make_state(mode, options);
    for (uint8_t& c : s.gyro_still_count) c = 12;
    s.acc_z = -1.0;
    s.mag_x = 1.0;
    s.orient_roll = 0.25;
    return s;
}

TEST(Driver, HandleStageRunsOnlyWithBothBits8And4) {
    struct Case {
        uint32_t options;
        bool runs;
    } cases[] = {{12, true}, {8, false}, {4, false}, {0, false}};
    for (const Case& c : cases) {
        orvo_test::reset_windows();
        TrackerState s = capture_ready(ORVO_MODE_1023, c.options);
        s.comp_gain = 0;
        All_Calc_Orvo(&s);
        // A capture lays the roll band's upper edge 1 degree above the angle.
        const bool captured = s.handle_band_hi[0] != 0.0;
        EXPECT_EQ(captured, c.runs) << "options " << c.options;
    }
}

TEST(Driver, EulerStageRunsOnlyIn511And1023) {
    struct Case {
        int32_t mode;
        bool runs;
    } cases[] = {
        {ORVO_MODE_511, true}, {ORVO_MODE_1023, true}, {ORVO_MODE_222, false}, {ORVO_MODE_223, false}, {0, false}};
    for (const Case& c : cases) {
        orvo_test::reset_windows();
        TrackerState s = make_state(c.mode, ORVO_OPT_GYRO);
        s.mag_heading_offset = 0.5;
        s.orient_yaw = 0.25;
        All_Calc_Orvo(&s);
        EXPECT_EQ(s.euler_heading_abs != 0.0, c.runs) << "mode " << c.mode;
    }
}

TEST(Driver, ReturnsItsArgumentInEveryMode) {
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 300}) {
        orvo_test::reset_windows();
        TrackerState s = make_state(mode, orvo_test::kAllOptions);
        EXPECT_EQ(All_Calc_Orvo(&s), &s);
        EXPECT_EQ(Locate_Calc(&s), &s);
    }
}

}  // namespace
