// A short run of simulated samples through the gyroscope, accelerometer and
// magnetometer stages: held level, tilted, then turned across +-pi. The tilt
// and heading means settle on the true attitude.
#include <gtest/gtest.h>

#include <cmath>

#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"

namespace {

using orvo_test::fill_reserved;
using orvo_test::make_state;
using orvo_test::reserved_intact;
using orvo_test::reset_windows;

constexpr double kDeg = M_PI / 180;
constexpr double kInclination = 60;  // degrees, field pointing down in the north
constexpr double kFieldStrength = 48;

struct Attitude {
    double roll, pitch, yaw;
};

using orvo_testkit::Vec3;

orvo_testkit::Mat3 rotation_of(Attitude a) { return orvo_testkit::primary_rotation(a.roll, a.pitch, a.yaw); }

// A world vector as the body's sensors read it at attitude a.
Vec3 body_reading(Attitude a, Vec3 w) { return orvo_testkit::to_body(rotation_of(a), w); }

// The same rotation as Rz(yaw) Rx(pitch) Ry(roll).
Attitude alternate_of(Attitude a) {
    const auto& m = rotation_of(a).m;
    return {std::atan2(-m[2][0], m[2][2]), std::asin(m[2][1]), std::atan2(-m[0][1], m[1][1])};
}

double angle_diff(double a, double b) { return std::remainder(a - b, 2 * M_PI); }

class Device {
public:
    Device(int32_t mode, double offset)
        : mode_(mode), offset_(offset), s_(make_state(mode, ORVO_OPT_MAG | ORVO_OPT_ACC)) {
        s_.mag_inclination_deg = kInclination;
        s_.mag_z_sign_limit = -kInclination * kDeg;  // z reads positive while the body z axis is above -60 deg
        s_.mag_heading_offset = offset;
        fill_reserved(s_, 0x5A);
    }

    // Moves linearly in Euler angles to `to` over n samples, then holds for hold samples.
    void move(Attitude to, int n, int hold) {
        const Attitude from = now_;
        for (int i = 1; i <= n; ++i) {
            const double f = static_cast<double>(i) / n;
            step({from.roll + (to.roll - from.roll) * f, from.pitch + (to.pitch - from.pitch) * f,
                  from.yaw + (to.yaw - from.yaw) * f});
        }
        for (int i = 0; i < hold; ++i) step(now_);
    }

    const TrackerState& state() const { return s_; }
    Attitude now() const { return now_; }

private:
    void step(Attitude next) {
        // The fused orientation of the previous sample, as the correcting stages keep it.
        s_.orient_roll = now_.roll;
        s_.orient_pitch = now_.pitch;
        s_.orient_yaw = now_.yaw - offset_;
        // Body angle increments from the Euler increments at the midpoint.
        const double dr = next.roll - now_.roll, dp = next.pitch - now_.pitch, dy = next.yaw - now_.yaw;
        const double r = (next.roll + now_.roll) / 2, p = (next.pitch + now_.pitch) / 2;
        s_.gyro_axis[0].gyro_incr = dr - std::sin(p) * dy;
        s_.gyro_axis[1].gyro_incr = std::cos(r) * dp + std::sin(r) * std::cos(p) * dy;
        s_.gyro_axis[2].gyro_incr = -std::sin(r) * dp + std::cos(r) * std::cos(p) * dy;
        now_ = next;

        const Vec3 acc = body_reading(now_, {0, 0, -1});
        const Vec3 mag = body_reading(now_, {kFieldStrength * std::cos(kInclination * kDeg), 0,
                                             kFieldStrength * std::sin(kInclination * kDeg)});
        s_.acc_x = acc.x;
        s_.acc_y = acc.y;
        s_.acc_z = acc.z;
        s_.mag_x = mag.x;
        s_.mag_y = mag.y;
        if (ORVO_TWO_FRAME_MODE(mode_)) s_.mag_z = mag.z;  // reconstructed in 222 and 223

        Gyro_Calc(&s_);
        Acc_Calc(&s_);
        Mag_Calc(&s_);
        for (int i = 0; i < 3; ++i) {  // what the later stages keep for the dead band
            GyroAxisBlock& b = s_.gyro_axis[i];
            b.gyro_incr_prev2 = b.gyro_incr_prev;
            b.gyro_incr_prev = b.gyro_incr;
        }
    }

    int32_t mode_;
    double offset_;
    TrackerState s_;
    Attitude now_{0, 0, 0};
};

void expect_settled(const Device& run, double offset, const char* phase) {
    SCOPED_TRACE(phase);
    const TrackerState& s = run.state();
    const Attitude a = run.now();
    const bool caller_z = ORVO_TWO_FRAME_MODE(s.mode_code);
    const double tol = 1e-6;
    EXPECT_NEAR(s.acc_roll_avg, a.roll, tol);
    EXPECT_NEAR(s.acc_pitch_avg, a.pitch, tol);
    EXPECT_NEAR(s.acc_roll_rate, 0, tol);
    EXPECT_NEAR(s.acc_pitch_rate, 0, tol);
    EXPECT_NEAR(s.mag_heading_rate, 0, tol);
    // In 222 and 223 the field is also learned in the samples that pass within
    // 3 deg of level on the way to a tilt, where x and y are not quite the
    // horizontal field: the reconstructed z, and the heading, are then off by
    // a fraction of a degree. A wrong sign would be off by tens of degrees.
    const double heading_tol = caller_z ? tol : 0.01;
    EXPECT_NEAR(angle_diff(s.mag_heading_avg, a.yaw - offset), 0, heading_tol) << s.mag_heading_avg;
    if (caller_z) {
        const Attitude alt = alternate_of(a);
        EXPECT_NEAR(s.acc_roll_alt_avg, alt.roll, tol);
        EXPECT_NEAR(s.acc_pitch_alt_avg, alt.pitch, tol);
        EXPECT_NEAR(angle_diff(s.mag_heading_alt_avg, alt.yaw - offset), 0, tol) << s.mag_heading_alt_avg;
    } else {
        EXPECT_NEAR(s.mag_field_strength, kFieldStrength, 0.01 * kFieldStrength);
        const Vec3 m = body_reading(a, {kFieldStrength * std::cos(kInclination * kDeg), 0,
                                        kFieldStrength * std::sin(kInclination * kDeg)});
        EXPECT_NEAR(s.mag_z, m.z, 0.01 * kFieldStrength);
    }
}

TEST(SensorRun, MeansSettleOnTheTrueTiltAndHeading) {
    const struct {
        int32_t mode;
        double offset;
    } runs[] = {{ORVO_MODE_222, 0}, {ORVO_MODE_223, 0.3}, {ORVO_MODE_511, 0}, {ORVO_MODE_1023, -0.4}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.mode);
        reset_windows();
        Device run(r.mode, r.offset);
        run.move({0, 0, 0}, 0, 1000);  // level and still: the field strength is learned
        expect_settled(run, r.offset, "level");
        if (ORVO_ARCSINE_MODE(r.mode)) {
            EXPECT_NEAR(run.state().mag_field_strength, kFieldStrength, 1e-6);
        }
        run.move({20 * kDeg, -12 * kDeg, 0}, 50, 60);
        expect_settled(run, r.offset, "tilted");
        run.move({20 * kDeg, -12 * kDeg, 150 * kDeg}, 100, 60);
        expect_settled(run, r.offset, "turned");
        run.move({20 * kDeg, -12 * kDeg, 200 * kDeg}, 40, 60);  // across +-pi
        expect_settled(run, r.offset, "turned across pi");
        run.move({-15 * kDeg, 25 * kDeg, 200 * kDeg}, 60, 60);
        expect_settled(run, r.offset, "tilted the other way");
        EXPECT_TRUE(reserved_intact(run.state(), 0x5A));
    }
}

TEST(SensorRun, HeadingMeanStaysNearPiWhileTheHistoryCrossesIt) {
    // Slow turn through 180 deg: every mean lies on the short arc, never near 0.
    for (int32_t mode : {ORVO_MODE_223, ORVO_MODE_1023}) {
        SCOPED_TRACE(mode);
        reset_windows();
        Device run(mode, 0);
        run.move({0.1, 0.05, 170 * kDeg}, 100, 1000);
        for (int i = 0; i < 20; ++i) {
            const Attitude a = run.now();
            run.move({a.roll, a.pitch, a.yaw + 1 * kDeg}, 1, 0);  // 125 deg/s: the window shrinks
            const double avg = run.state().mag_heading_avg;
            EXPECT_LE(std::abs(avg), 3.14159265358979);
            // The mean trails the newest heading by at most its window.
            EXPECT_LT(std::abs(angle_diff(avg, run.now().yaw)), 15 * kDeg) << avg;
        }
    }
}

}  // namespace
