// Two devices for the tests of what ties records together: A turns slowly
// (below 10 deg/s, so its own window would grow to 28), B shakes fast. Each
// runs its samples through its own entry point, A's and B's calls taking
// turns; and a copy of the library file loaded under a name of its own.
#ifndef ORVOMATH_TESTS_TWO_DEVICES_H
#define ORVOMATH_TESTS_TWO_DEVICES_H

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "orvomath.h"
#include "test_support.h"

namespace orvo_test {

using RunFn = TrackerState* (*)(TrackerState*);

inline TrackerState two_device_record() {
    return make_state(ORVO_MODE_1023, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO);
}

inline void device_a_inputs(TrackerState& s, int n) {
    for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = i == 2 ? 0.001 : 0.0;  // 7 deg/s about z
    for (GyroAxisBlock& b : s.gyro_axis) b.gyro_sign_ref = b.gyro_incr;
    s.acc_x = 0.02 * std::sin(0.3 * n);
    s.acc_y = 0.02 * std::cos(0.7 * n);
    s.acc_z = -1.0;
    s.mag_x = 0.25 * std::cos(0.001 * n);
    s.mag_y = -0.25 * std::sin(0.001 * n);
    s.mag_z = 0.43;
}

inline void device_b_inputs(TrackerState& s, int n) {
    for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = (n % 2 ? 0.05 : -0.05) * (i + 1);  // hundreds of deg/s
    for (GyroAxisBlock& b : s.gyro_axis) b.gyro_sign_ref = b.gyro_incr;
    s.acc_x = 0.1;
    s.acc_y = 0.0;
    s.acc_z = -1.0;
    s.mag_x = 0.25;
    s.mag_y = 0.0;
    s.mag_z = 0.43;
}

constexpr int kTwoDeviceCalls = 200;

// Device A's record after kTwoDeviceCalls samples; with run_b, B's samples
// are run in between.
inline TrackerState run_device_a(RunFn run_a, RunFn run_b) {
    TrackerState a = two_device_record();
    TrackerState b = two_device_record();
    for (int n = 0; n < kTwoDeviceCalls; ++n) {
        device_a_inputs(a, n);
        run_a(&a);
        if (run_b) {
            device_b_inputs(b, n);
            run_b(&b);
        }
    }
    return a;
}

inline bool same_record(const TrackerState& x, const TrackerState& y) { return std::memcmp(&x, &y, sizeof x) == 0; }

// A copy of the shared library file, loaded on its own (RTLD_LOCAL).
class LibraryCopy {
public:
    LibraryCopy(const char* library_file, int index) {
        path_ = std::filesystem::temp_directory_path() /
                ("orvomath_copy_" + std::to_string(getpid()) + "_" + std::to_string(index) + ".so");
        std::filesystem::copy_file(library_file, path_, std::filesystem::copy_options::overwrite_existing);
        handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_) run_ = reinterpret_cast<RunFn>(dlsym(handle_, "All_Calc_Orvo"));
    }
    ~LibraryCopy() {
        if (handle_) dlclose(handle_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    LibraryCopy(const LibraryCopy&) = delete;
    LibraryCopy& operator=(const LibraryCopy&) = delete;
    RunFn run() const { return run_; }

private:
    std::filesystem::path path_;
    void* handle_ = nullptr;
    RunFn run_ = nullptr;
};

}  // namespace orvo_test

#endif
