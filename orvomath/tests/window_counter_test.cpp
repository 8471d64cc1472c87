// The window-counter rule and its sharing between records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "test_support.h"
#include "two_devices.h"
#include "window_counter.h"

namespace {

using namespace orvo;

struct WindowCase {
    int32_t start;
    double rate_norm;
    uint8_t still_count;
    uint8_t alt_count;  // element 3
    uint8_t alt_frame;
    int32_t expected;
};

class WindowRule : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowRule, GivesTheExpectedWindow) {
    const WindowCase& c = GetParam();
    TrackerState s = orvo_test::make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    s.gyro_rate_norm = c.rate_norm;
    s.gyro_still_count[0] = c.still_count;
    s.gyro_still_count[3] = c.alt_count;
    s.euler_alt_frame = c.alt_frame;
    int32_t w = c.start;
    EXPECT_EQ(update_window(w, s), c.expected);
    EXPECT_EQ(w, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowRule,
                         ::testing::Values(WindowCase{28, 0.0, 0, 0, 0, 28},                  // grows, capped at 28
                                           WindowCase{3, 0.0, 0, 0, 0, 4},                    // regrows by one
                                           WindowCase{28, 0.5, 0, 0, 0, 9},                   // 28/0.5*10deg = 9.77
                                           WindowCase{28, 5.0, 0, 0, 0, 1},                   // truncates to 0 -> 1
                                           WindowCase{28, 0.17453292519943278, 0, 0, 0, 28},  // exactly 10 deg/s
                                           WindowCase{28, 0.2617993877991492, 0, 0, 0, 18},   // 15 deg/s
                                           WindowCase{28, NAN, 0, 0, 0, 28},                  // NaN rate: no limit
                                           WindowCase{28, INFINITY, 0, 0, 0, 1},              // infinite rate
                                           WindowCase{28, 0.0, 5, 0, 0, 1},                   // stillness restarts at 1
                                           WindowCase{28, 0.0, 11, 0, 0, 1}, WindowCase{28, 0.0, 12, 0, 0, 2},
                                           WindowCase{28, 0.0, 38, 0, 0, 28},
                                           WindowCase{5, 5.0, 20, 0, 0, 10},  // stillness overrides the rate
                                           WindowCase{28, 0.0, 0, 5, 0, 28},  // primary leads: element 3 unused
                                           WindowCase{28, 0.0, 0, 12, 1, 2},  // alternate leads: element 3
                                           WindowCase{28, 0.0, 12, 0, 1, 28},
                                           WindowCase{28, 0.0, 200, 0, 0, 28},  // out-of-contract count clamped
                                           WindowCase{28, 0.0, 0, 255, 1, 28}));

TEST(WindowCounters, StartAt28AndAreSharedByRecords) {
    orvo_test::reset_windows();
    TrackerState fast = orvo_test::make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    TrackerState still = orvo_test::make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
    fast.gyro_rate_norm = 10.0;
    EXPECT_EQ(update_window(acc_window, fast), 1);
    EXPECT_EQ(update_window(acc_window, still), 2);  // continues from the other record's value
    EXPECT_EQ(mag_window, 28);                       // the two counters are separate
}

using orvo_test::run_device_a;
using orvo_test::same_record;

TEST(WindowCounters, TwoDevicesInOneProcessChangeEachOthersResults) {
    orvo_test::reset_windows();
    const TrackerState alone = run_device_a(All_Calc_Orvo, nullptr);
    orvo_test::reset_windows();
    const TrackerState beside_b = run_device_a(All_Calc_Orvo, All_Calc_Orvo);
    EXPECT_FALSE(same_record(alone, beside_b));
    EXPECT_NE(alone.acc_roll_avg, beside_b.acc_roll_avg);  // B's shaking shortened A's window
}

// A copy of the library file per device, each loaded under a name of its
// own, keeps its own counters; A's results are then those of A alone.
TEST(WindowCounters, ACopyOfTheLibraryPerDeviceKeepsTheDevicesApart) {
    const orvo_test::LibraryCopy first(ORVO_SHARED_LIBRARY_FILE, 1), second(ORVO_SHARED_LIBRARY_FILE, 2);
    ASSERT_NE(first.run(), nullptr) << dlerror();
    ASSERT_NE(second.run(), nullptr) << dlerror();
    orvo_test::reset_windows();
    const TrackerState alone = run_device_a(All_Calc_Orvo, nullptr);
    const TrackerState apart = run_device_a(first.run(), second.run());
    EXPECT_TRUE(same_record(alone, apart));
    // One copy for both devices shares the counters again.
    const orvo_test::LibraryCopy shared(ORVO_SHARED_LIBRARY_FILE, 3);
    const TrackerState together = run_device_a(shared.run(), shared.run());
    EXPECT_FALSE(same_record(alone, together));
}

}  // namespace
