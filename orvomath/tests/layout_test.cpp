// The record's layout and the reserved areas under the whole pipeline.
#include <gtest/gtest.h>

#include <cstddef>

#include "orvomath.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;

TEST(Layout, ByteFieldsLieTogetherBetweenReservedAreas) {
    // Each distance is the byte size of the field before it, so padding or a new field in between
    // breaks an equality. The sizes add up to 3 + 1 + 6 + 1 + 5 = 16 bytes from reserved_8 to
    // acc_x.
    EXPECT_EQ(offsetof(TrackerState, reserved_8) + 3, offsetof(TrackerState, status_bits));
    EXPECT_EQ(offsetof(TrackerState, status_bits) + 1, offsetof(TrackerState, gyro_still_count));
    EXPECT_EQ(offsetof(TrackerState, gyro_still_count) + 6, offsetof(TrackerState, euler_alt_frame));
    EXPECT_EQ(offsetof(TrackerState, euler_alt_frame) + 1, offsetof(TrackerState, reserved_9));
    EXPECT_EQ(offsetof(TrackerState, reserved_9) + 5, offsetof(TrackerState, acc_x));
}

TEST(Layout, AxisBlocksFollowTheReservedAreaAfterRawZBackToBack) {
    EXPECT_EQ(offsetof(TrackerState, reserved_6) + 96, offsetof(TrackerState, gyro_axis));
    EXPECT_EQ(sizeof(GyroAxisBlock), 38 * sizeof(double));
    EXPECT_EQ(offsetof(TrackerState, gyro_axis) + 6 * sizeof(GyroAxisBlock), offsetof(TrackerState, acc_roll_hist));
}

TEST(Layout, ReservedAreasSurviveEveryModeAndOption) {
    const int32_t modes[] = {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0};
    for (int32_t mode : modes) {
        // Counting from 0 to 15 covers each combination of the four lowest option bits.
        for (uint32_t options = 0; options < 16; ++options) {
            // The averaging windows live outside the record, so a new TrackerState alone would
            // inherit their lengths from the previous pass.
            orvo_test::reset_windows();
            TrackerState s = make_state(mode, options);
            // The pattern is nonzero so that a stray write of zeros shows up as well.
            orvo_test::fill_reserved(s, 0xA5);
            s.comp_calib_request = 1;
            for (int n = 0; n < 300; ++n) {
                const double t = n / 125.0;
                for (int a = 0; a < 3; ++a) {
                    // The rate flips sign every 25 samples and is zero from sample 200 on, so one
                    // run passes through turning both ways and then 100 samples of stillness.
                    s.gyro_axis[a].gyro_incr = 0.01 * (a + 1) * (n % 50 < 25 ? 1 : -1) * (n < 200);
                    s.gyro_axis[a].gyro_sign_ref = n % 7 - 3;
                }
                s.acc_x = 0.3 * t - 0.2;
                s.acc_y = -0.1;
                s.acc_z = -0.95;
                s.mag_x = 0.4;
                s.mag_y = 0.1 * t;
                s.mag_z = 0.6;
                s.acc_raw_z = 500;
                All_Calc_Orvo(&s);
            }
            EXPECT_TRUE(orvo_test::reserved_intact(s, 0xA5)) << "mode " << mode << " options " << options;
        }
    }
}

TEST(Layout, ZeroRecordRunsAndStaysLevel) {
    orvo_test::reset_windows();
    TrackerState s;
    std::memset(&s, 0, sizeof s);
    EXPECT_EQ(All_Calc_Orvo(&s), &s);
    // A NaN, such as a division by a zero vector length would give, compares unequal and fails
    // here.
    EXPECT_EQ(s.orient_roll, 0.0);
    EXPECT_EQ(s.orient_pitch, 0.0);
    EXPECT_EQ(s.orient_yaw, 0.0);
}

}  // namespace
