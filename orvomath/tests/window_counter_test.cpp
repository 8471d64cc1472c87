// The window-counter rule and its sharing between records.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "test_support.h"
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

// Two devices in one process: A turns slowly (below 10 deg/s, so its own
// window would grow to 28), B shakes fast. Each runs its samples through
// `run`, A's and B's calls taking turns.
using RunFn = TrackerState* (*)(TrackerState*);

void device_a_inputs(TrackerState& s, int n) {
    for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = i == 2 ? 0.001 : 0.0;  // 7 deg/s about z
    for (GyroAxisBlock& b : s.gyro_axis) b.gyro_sign_ref = b.gyro_incr;
    s.acc_x = 0.02 * std::sin(0.3 * n);
    s.acc_y = 0.02 * std::cos(0.7 * n);
    s.acc_z = -1.0;
    s.mag_x = 0.25 * std::cos(0.001 * n);
    s.mag_y = -0.25 * std::sin(0.001 * n);
    s.mag_z = 0.43;
}

void device_b_inputs(TrackerState& s, int n) {
    for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = (n % 2 ? 0.05 : -0.05) * (i + 1);  // hundreds of deg/s
    for (GyroAxisBlock& b : s.gyro_axis) b.gyro_sign_ref = b.gyro_incr;
    s.acc_x = 0.1;
    s.acc_y = 0.0;
    s.acc_z = -1.0;
    s.mag_x = 0.25;
    s.mag_y = 0.0;
    s.mag_z = 0.43;
}

constexpr uint32_t kOptions = ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO;
constexpr int kCalls = 200;

// Device A's record after kCalls samples; with run_b, B's samples are run in between.
TrackerState run_device_a(RunFn run_a, RunFn run_b) {
    TrackerState a = orvo_test::make_state(ORVO_MODE_1023, kOptions);
    TrackerState b = orvo_test::make_state(ORVO_MODE_1023, kOptions);
    for (int n = 0; n < kCalls; ++n) {
        device_a_inputs(a, n);
        run_a(&a);
        if (run_b) {
            device_b_inputs(b, n);
            run_b(&b);
        }
    }
    return a;
}

bool same_record(const TrackerState& x, const TrackerState& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(WindowCounters, TwoDevicesInOneProcessChangeEachOthersResults) {
    orvo_test::reset_windows();
    const TrackerState alone = run_device_a(All_Calc_Orvo, nullptr);
    orvo_test::reset_windows();
    const TrackerState beside_b = run_device_a(All_Calc_Orvo, All_Calc_Orvo);
    EXPECT_FALSE(same_record(alone, beside_b));
    EXPECT_NE(alone.acc_roll_avg, beside_b.acc_roll_avg);  // B's shaking shortened A's window
}

// What the header tells a caller with two devices: a copy of the library
// file per device, each loaded under a name of its own, keeps its own
// counters; A's results are then those of A alone.
class LibraryCopy {
public:
    explicit LibraryCopy(int index) {
        path_ = std::filesystem::temp_directory_path() /
                ("orvomath_copy_" + std::to_string(getpid()) + "_" + std::to_string(index) + ".so");
        std::filesystem::copy_file(ORVO_SHARED_LIBRARY_FILE, path_, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) run_ = reinterpret_cast<RunFn>(dlsym(handle_, "All_Calc_Orvo"));
    }
    ~LibraryCopy() {
        if (handle_) dlclose(handle_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    RunFn run() const { return run_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    RunFn run_ = nullptr;
};

TEST(WindowCounters, ACopyOfTheLibraryPerDeviceKeepsTheDevicesApart) {
    const LibraryCopy first(1), second(2);
    ASSERT_NE(first.run(), nullptr) << dlerror();
    ASSERT_NE(second.run(), nullptr) << dlerror();
    orvo_test::reset_windows();
    const TrackerState alone = run_device_a(All_Calc_Orvo, nullptr);
    const TrackerState apart = run_device_a(first.run(), second.run());
    EXPECT_TRUE(same_record(alone, apart));
    // One copy for both devices shares the counters again.
    const LibraryCopy shared(3);
    const TrackerState together = run_device_a(shared.run(), shared.run());
    EXPECT_FALSE(same_record(alone, together));
}

}  // namespace
