// Whole-pipeline runs in mode 1023 with every stage on (options 15), fed
// with readings generated from a known head motion.
#include <gtest/gtest.h>

#include <cmath>

#include "orvomath.h"
#include "euler_rotation.h"
#include "test_support.h"

namespace {

using orvo_test::make_state;
using orvo_test::reset_windows;

constexpr double kDeg = 3.14159265358979 / 180;
constexpr double kRate = 125;  // samples per second

using Vec = orvo_testkit::Vec3;
using Mat = orvo_testkit::Mat3;

struct Pose {
    double roll, pitch, yaw;
};

// R = Rz(yaw) Ry(pitch) Rx(roll): head to world; x forward, y right, z down.
Mat rotation_of(Pose p) { return orvo_testkit::primary_rotation(p.roll, p.pitch, p.yaw); }

// Body-frame rotation vector taking `from` to `to` (the gyroscope's increment).
Vec body_increment(const Mat& from, const Mat& to) {
    const Mat d = orvo_testkit::relative_rotation(from, to);
    const Vec v{(d.m[2][1] - d.m[1][2]) / 2, (d.m[0][2] - d.m[2][0]) / 2, (d.m[1][0] - d.m[0][1]) / 2};
    const double s = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (s == 0) return {0, 0, 0};
    const double angle = std::atan2(s, (d.m[0][0] + d.m[1][1] + d.m[2][2] - 1) / 2);
    return {v.x * angle / s, v.y * angle / s, v.z * angle / s};
}

double angle_diff(double a, double b) { return std::remainder(a - b, 2 * 3.14159265358979323846); }

// World field: north and 60 deg down.
const Vec kField{0.5 * std::cos(60 * kDeg), 0, 0.5 * std::sin(60 * kDeg)};

// Feeds one sample per call, the gyroscope increment taken from the
// previous pose to this one.
class Head {
public:
    explicit Head(Pose start) : s_(make_state(ORVO_MODE_1023, orvo_test::kAllOptions)), last_(rotation_of(start)) {
        s_.orient_roll = start.roll;
        s_.orient_pitch = start.pitch;
        s_.orient_yaw = start.yaw;
    }

    // lin: world linear acceleration (g); the noise terms are added to the readings.
    const TrackerState& sample(Pose p, Vec lin = {0, 0, 0}, Vec gyro_noise = {0, 0, 0}, Vec acc_noise = {0, 0, 0},
                               Vec mag_noise = {0, 0, 0}) {
        const Mat r = rotation_of(p);
        const Vec d = body_increment(last_, r);
        last_ = r;
        s_.gyro_axis[0].gyro_incr = d.x + gyro_noise.x;
        s_.gyro_axis[1].gyro_incr = d.y + gyro_noise.y;
        s_.gyro_axis[2].gyro_incr = d.z + gyro_noise.z;
        const Vec a = orvo_testkit::to_body(r, {lin.x, lin.y, lin.z - 1.0});
        s_.acc_x = a.x + acc_noise.x;
        s_.acc_y = a.y + acc_noise.y;
        s_.acc_z = a.z + acc_noise.z;
        const Vec m = orvo_testkit::to_body(r, kField);
        s_.mag_x = m.x + mag_noise.x;
        s_.mag_y = m.y + mag_noise.y;
        s_.mag_z = m.z + mag_noise.z;
        EXPECT_EQ(All_Calc_Orvo(&s_), &s_);
        return s_;
    }

private:
    TrackerState s_;
    Mat last_;
};

// Pitch from level to 80 deg and back, then a roll to -70 deg and back.
// The pitch hands the lead to the alternate frame; its middle angle (about
// x) stays level through the pitch, so the lead comes back only with the roll.
TEST(PipelineRun, PitchToEightyAndBackKeepsThePrimaryAnglesWhole) {
    reset_windows();
    const int rest = 60, pitch_len = 6 * 125, roll_len = 4 * 125;
    const int total = rest + pitch_len + rest + roll_len + rest;
    Head head({0, 0, 0});
    int to_alt = -1, to_primary = -1, handovers = 0;
    double top = 0;
    uint8_t flag = 0;
    Pose prev_out{0, 0, 0};
    for (int n = 1; n <= total; ++n) {
        Pose p{0, 0, 0};
        if (n > rest && n <= rest + pitch_len) {
            p.pitch = 40 * kDeg * (1 - std::cos(2 * M_PI * (n - rest) / pitch_len));
        }
        const int roll_start = rest + pitch_len + rest;
        if (n > roll_start && n <= roll_start + roll_len) {
            p.roll = -35 * kDeg * (1 - std::cos(2 * M_PI * (n - roll_start) / roll_len));
        }
        const TrackerState& s = head.sample(p);
        ASSERT_TRUE(std::isfinite(s.orient_roll) && std::isfinite(s.orient_pitch) && std::isfinite(s.orient_yaw)) << n;

        if (s.euler_alt_frame != flag) {
            ++handovers;
            flag = s.euler_alt_frame;
            if (flag) {
                to_alt = n;
                EXPECT_GT(p.pitch, 60 * kDeg) << n;
                EXPECT_LT(p.pitch, 61 * kDeg) << n;
            } else {
                to_primary = n;
                EXPECT_LT(p.roll, -60 * kDeg) << n;
                EXPECT_GT(p.roll, -61 * kDeg) << n;
            }
        }
        const double err = std::fmax(std::fmax(std::fabs(s.orient_pitch - p.pitch), std::fabs(s.orient_roll - p.roll)),
                                     std::fabs(angle_diff(s.orient_yaw, p.yaw)));
        EXPECT_LT(err, 1 * kDeg) << "sample " << n;
        EXPECT_LT(std::fabs(angle_diff(s.euler_heading_abs, p.yaw)), 1 * kDeg) << n;
        // No jumps from one sample to the next (the motion moves < 0.5 deg per sample).
        EXPECT_LT(std::fabs(s.orient_pitch - prev_out.pitch), 0.5 * kDeg) << n;
        EXPECT_LT(std::fabs(angle_diff(s.orient_roll, prev_out.roll)), 0.5 * kDeg) << n;
        EXPECT_LT(std::fabs(angle_diff(s.orient_yaw, prev_out.yaw)), 0.5 * kDeg) << n;
        prev_out = {s.orient_roll, s.orient_pitch, s.orient_yaw};
        top = std::fmax(top, s.orient_pitch);
        if (HasFailure()) break;
    }
    EXPECT_EQ(handovers, 2);
    EXPECT_GT(to_alt, rest);
    EXPECT_LT(to_alt, rest + pitch_len / 2);
    EXPECT_GT(to_primary, rest + pitch_len + rest);
    EXPECT_NEAR(top, 80 * kDeg, 1 * kDeg);
}

// Deterministic noise in [-1, 1].
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) * (2.0 / 16777216.0) - 1.0;
    }
    Vec vec(double amplitude) { return {amplitude * next(), amplitude * next(), amplitude * next()}; }
};

// Held still for two seconds with noisy accelerometer and magnetometer
// readings and a gyroscope jitter far below the stillness threshold. The
// heading of 179.5 deg makes the measurement cross +-pi.
TEST(PipelineRun, StillHeadStaysInTheDeadBand) {
    reset_windows();
    const Pose pose{10 * kDeg, 20 * kDeg, 179.5 * kDeg};
    Head head(pose);
    Noise noise;
    int pushes = 0, followed = 0;
    double prev[3] = {pose.roll, pose.pitch, pose.yaw};
    for (int n = 1; n <= 2 * 125; ++n) {
        const double j = (n % 2 ? 1 : -1) * 0.0001;  // 0.006 deg per sample
        const TrackerState& s = head.sample(pose, {0, 0, 0}, {j, -j, j}, noise.vec(0.06), noise.vec(0.03));
        ASSERT_EQ(s.euler_alt_frame, 0);
        const double angle[3] = {s.orient_roll, s.orient_pitch, s.orient_yaw};
        const double measured[3] = {s.acc_roll_avg, s.acc_pitch_avg, s.mag_heading_avg};
        for (int k = 0; k < 3; ++k) {
            if (n > 12) {
                EXPECT_GT(s.gyro_still_count[k], 12) << n << " " << k;  // the gyroscope reports stillness
            }
            if (s.gyro_still_count[k] <= 12) continue;
            ++followed;
            const double carried = measured[k] + s.handle_offset[k];
            EXPECT_LE(std::fabs(angle_diff(angle[k], carried)), 1 * kDeg + 5e-4) << "sample " << n << " axis " << k;
            if (std::fabs(angle_diff(angle[k], prev[k])) > 1e-3) ++pushes;
            prev[k] = angle[k];
        }
    }
    EXPECT_EQ(followed, 3 * (250 - 12));
    EXPECT_GT(pushes, 0);  // the noise did drag the bands
}

// Turning at 20 deg per second, tilted, with a known linear acceleration
// that includes 0.25 g upward: loc_acc recovers it.
TEST(PipelineRun, LinearAccelerationIsRecovered) {
    reset_windows();
    auto pose_at = [](int n) { return Pose{5 * kDeg, -10 * kDeg, 30 * kDeg + 20 * kDeg * n / kRate}; };
    Head head(pose_at(0));
    for (int n = 1; n <= 2 * 125; ++n) {
        const double t = n / kRate;
        const Vec lin{0.3 * std::sin(2 * M_PI * t / 2), 0.2 * std::sin(2 * M_PI * t / 1.3 + 0.4), -0.25};
        const TrackerState& s = head.sample(pose_at(n), lin);
        const double err = std::fmax(std::fmax(std::fabs(s.loc_acc_x - lin.x), std::fabs(s.loc_acc_y - lin.y)),
                                     std::fabs(s.loc_acc_z - lin.z));
        EXPECT_LT(err, 0.005) << "sample " << n;
    }
}

}  // namespace
