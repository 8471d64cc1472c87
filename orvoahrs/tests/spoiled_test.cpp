// Finite readings no tracked head can produce: a sample of them must cost at
// most the samples it spoils, and readings just inside the limits must not
// leave lasting damage either.
#include <gtest/gtest.h>

#include <cstdio>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

enum Sensor { kGyro, kAcc, kMag };

struct Spoil {
    const char* what;
    Sensor sensor;
    double value;     // accelerometer: g; gyroscope: rad/s; magnetometer: times the earth's field
    double span_s;    // how long the readings are spoiled
    double rate_hz;   // sample rate
    double margin_s;  // allowed beyond the spoiled samples
};

struct Recovery {
    double worst_deg;    // largest attitude error from the first spoiled sample on
    double recovered_s;  // last time past the spoiled samples with the error above 1 deg (0: none)
};

// A level board at rest, facing north, 9-axis: 30 s to settle (bias and field
// reference learned), then the spoiled readings along a direction that has
// horizontal and vertical parts, then 60 s at rest again.
Recovery run(const Spoil& s) {
    const double dt = 1.0 / s.rate_hz;
    Body body;
    OrvoAhrsParams p = default_params();
    OrvoAhrs ahrs;
    EXPECT_EQ(orvoahrs_init(&ahrs, &p, dt), 0);
    double g[3], acc[3], mag[3];
    body.hold(g, acc, mag);
    const int settle = static_cast<int>(30 * s.rate_hz), spoiled = static_cast<int>(s.span_s * s.rate_hz + 0.5);
    const int total = settle + spoiled + static_cast<int>(60 * s.rate_hz);
    const Vec dir{0.6, 0.48, -0.64};  // unit length
    Recovery r{0, 0};
    for (int k = 0; k < total; ++k) {
        double sg[3], sa[3], sm[3];
        for (int i = 0; i < 3; ++i) sg[i] = g[i], sa[i] = acc[i] / kGravity, sm[i] = mag[i];  // acc in g
        const bool bad = k >= settle && k < settle + spoiled;
        if (bad) {
            for (int i = 0; i < 3; ++i) {
                if (s.sensor == kGyro) sg[i] = s.value * dir[i];
                if (s.sensor == kAcc) sa[i] = s.value * dir[i];
                if (s.sensor == kMag) sm[i] = s.value * 48.0 * dir[i];
            }
        }
        orvoahrs_update(&ahrs, sg, sa, sm, 0.0);
        if (k < settle) continue;
        const double err = angle_between(estimate(ahrs), body.r);
        r.worst_deg = std::max(r.worst_deg, err);
        if (!bad && err > 1.0) r.recovered_s = (k - settle - spoiled + 1) * dt;
    }
    return r;
}

// Beyond the limits: skipped, so the attitude never leaves 1 deg. Inside
// them, where the accelerometer's weight falls: within 1 deg, except at the
// weight's worst (8 g, where it starts to fall) at the slowest rate, back
// within 6 s.
TEST(SpoiledReadings, CostAtMostTheSpoiledSamples) {
    const Spoil cases[] = {
        {"acc 100 g, one sample", kAcc, 100, 0, 125, 0},
        {"acc 1e3 g, one sample", kAcc, 1e3, 0, 125, 0},
        {"acc 1e6 g, one sample", kAcc, 1e6, 0, 125, 0},
        {"acc 1e12 g, 2 s", kAcc, 1e12, 2, 125, 0},
        {"acc 100 g, 2 s", kAcc, 100, 2, 125, 0},
        {"acc 1e6 g, one sample, 50 Hz", kAcc, 1e6, 0, 50, 0},
        {"acc 1e6 g, one sample, 1000 Hz", kAcc, 1e6, 0, 1000, 0},
        {"acc 15 g, one sample, 50 Hz", kAcc, 15, 0, 50, 0},
        {"acc 15 g, one sample", kAcc, 15, 0, 125, 0},
        {"acc 9 g, one sample", kAcc, 9, 0, 125, 0},
        {"acc 8 g, one sample, 50 Hz", kAcc, 8, 0, 50, 6.0},
        {"gyro 150 rad/s, one sample", kGyro, 150, 0, 125, 0},
        {"mag 1e6 times, one sample", kMag, 1e6, 0, 125, 0},
        {"mag 1e9 times, 2 s", kMag, 1e9, 2, 125, 0},
    };
    for (Spoil s : cases) {
        // a zero span is one sample
        if (s.span_s == 0) s.span_s = 1.0 / s.rate_hz;
        Recovery r = run(s);
        std::printf("%-34s worst %8.3f deg, above 1 deg until %6.3f s after\n", s.what, r.worst_deg, r.recovered_s);
        EXPECT_LE(r.recovered_s, s.margin_s) << s.what << ": worst " << r.worst_deg << " deg";
    }
}

}  // namespace

// When the learned gravity itself is wrong (a first sample of 1e6 g; a
// sensor that read 1e-3 g sideways for 20 s, then came back), the readings
// stay off it by more than the limit, and after 5 s of that the inclination
// starts again from the current reading: no lasting lock-out, no long pull.
TEST(SpoiledReadings, WrongScaleStartsAgain) {
    const struct {
        const char* what;
        double first_g;  // the first reading, along the board's x axis (0: a sound one)
        double dead_s;   // from the first sample, the sensor reads 1e-3 g along x
    } cases[] = {{"first sample 1e6 g", 1e6, 0}, {"1e-3 g for 20 s", 0, 20}};
    for (const auto& c : cases) {
        Body body;
        OrvoAhrsParams p = default_params();
        OrvoAhrs ahrs;
        ASSERT_EQ(orvoahrs_init(&ahrs, &p, 0.008), 0);
        double g[3], acc[3], mag[3];
        body.hold(g, acc, mag);
        const int back = static_cast<int>(c.dead_s * 125 + 0.5);
        double last_off = 0;  // time since the readings were sound, of the last error above 1 deg
        for (int k = 0; k < back + 60 * 125; ++k) {
            double a[3] = {acc[0] / kGravity, acc[1] / kGravity, acc[2] / kGravity};
            if (k == 0 && c.first_g > 0) a[0] = c.first_g, a[1] = a[2] = 0;
            if (k < back) a[0] = 1e-3, a[1] = a[2] = 0;
            orvoahrs_update(&ahrs, g, a, nullptr, 0.0);
            double err = inclination_error(estimate(ahrs), body.r);
            int sound_from = c.first_g > 0 ? 1 : back;
            if (k >= sound_from && err > 1.0) last_off = (k - sound_from + 1) * 0.008;
        }
        std::printf("%-20s tilt above 1 deg until %6.3f s after the readings are sound\n", c.what, last_off);
        EXPECT_LE(last_off, 5.1) << c.what;
    }
}
