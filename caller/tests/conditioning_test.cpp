// The conditioning of readings against the simulator's head: gravity and
// the field carried with the gyroscope stay on what the sensors would read,
// a disturbed reading is replaced, the delay and the iron correction undo
// what they stand for, and a conditioner that is off changes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "caller.h"
#include "conditioning.h"
#include "sim_caller.h"
#include "motion_script.h"
#include "sensor_simulator.h"

namespace rig {
namespace {

using orvocall::carry_with_body;
using orvocall::Conditioner;
using orvocall::Conditioning;
using orvocall::ImuSample;

double angle_deg(const Vec3& a, const Vec3& b) {
    return std::atan2(norm(orvocall::cross(a, b)), orvocall::dot(a, b)) * kRadToDeg;
}

SensorConfig quiet_sensors() {
    SensorConfig s;
    s.acc_noise_g = 0.0;
    s.mag_noise = 0.0;
    return s;
}

ImuSample sample_of(const SensorSample& s) {
    ImuSample m;
    m.gyro_dps = s.body_rate_dps;
    m.acc_g = s.acc;
    m.mag = s.mag;
    return m;
}

// A vector fixed in the world, carried by the true body rates through the
// "turns" motion, stays on what the sensors read of it.
TEST(Conditioning, CarriedVectorsFollowTheSensors) {
    SensorSimulator sim(*motion_by_name("turns"), quiet_sensors(), 1);
    SensorSample s;
    ASSERT_TRUE(sim.next(s));
    Vec3 gravity = s.acc, field = s.mag;
    double worst = 0.0;
    while (sim.next(s)) {
        const Vec3 turn = (kDegToRad / 125.0) * s.body_rate_dps;
        gravity = carry_with_body(gravity, turn);
        field = carry_with_body(field, turn);
        worst = std::fmax(worst, std::fmax(angle_deg(gravity, s.acc), angle_deg(field, s.mag)));
    }
    EXPECT_LT(worst, 0.5);
    // The other way round would be off by tens of degrees.
    EXPECT_GT(angle_deg(carry_with_body({0, 0, -1}, {0.5, 0, 0}), {0, 0, -1}), 28.0);
    EXPECT_NEAR(carry_with_body({0, 0, -1}, {0.5, 0, 0}).y, -std::sin(0.5), 1e-12);
}

// Linear acceleration of the "linear" motion: while the accelerometer
// reads more than gravity, the estimator gets the carried gravity.
TEST(Conditioning, AccelerationIsReplacedByCarriedGravity) {
    Conditioning c;
    c.acc_gate_g = 0.05;
    c.acc_angle_gate_deg = 3.0;
    c.acc_time_s = 1.0;
    Conditioner cond(c);
    SensorSimulator sim(*motion_by_name("linear"), quiet_sensors(), 1);
    SensorSample s;
    double worst_raw = 0.0, worst = 0.0;
    while (sim.next(s)) {
        // What a gravity-only accelerometer would read.
        const Mat3& r = s.truth_matrix;
        const Vec3 g_body{-r.m[2][0], -r.m[2][1], -r.m[2][2]};
        ImuSample m = sample_of(s);
        cond.apply(m, s.body_rate_dps);
        worst_raw = std::fmax(worst_raw, angle_deg(s.acc, g_body));
        worst = std::fmax(worst, angle_deg(m.acc_g, g_body));
    }
    EXPECT_GT(cond.acc_replaced(), 0u);
    EXPECT_GT(worst_raw, 5.0);
    EXPECT_LT(worst, 0.5 * worst_raw);
}

// An accelerometer reading 4 % strong is not accelerating: its resting
// magnitude is learned, and its readings are taken.
TEST(Conditioning, ScaleErrorIsNotAcceleration) {
    Conditioning c;
    c.acc_gate_g = 0.03;
    Conditioner cond(c);
    SensorSimulator sim(*motion_by_name("turns"), quiet_sensors(), 5);
    SensorSample s;
    std::size_t n = 0;
    while (sim.next(s)) {
        ImuSample m = sample_of(s);
        m.acc_g = 1.04 * m.acc_g;
        cond.apply(m, s.body_rate_dps);
        ++n;
    }
    EXPECT_LT(cond.acc_replaced(), n / 20);
}

// A magnet near the sensor: its field is replaced by the last sound one,
// carried with the gyroscope, until the disturbance goes.
TEST(Conditioning, DisturbedFieldIsReplacedByTheCarriedOne) {
    Conditioning c;
    c.mag_norm_gate = 0.1;
    c.mag_dip_gate_deg = 5.0;
    Conditioner cond(c);
    SensorSimulator sim(*motion_by_name("turns"), quiet_sensors(), 2);
    SensorSample s;
    double worst_raw = 0.0, worst = 0.0;
    std::size_t disturbed = 0;
    while (sim.next(s)) {
        ImuSample m = sample_of(s);
        const bool magnet = s.time > 3.0 && s.time < 6.0;
        if (magnet) {
            m.mag = m.mag + Vec3{30.0, -20.0, 10.0};
            ++disturbed;
        }
        cond.apply(m, s.body_rate_dps);
        worst_raw = std::fmax(worst_raw, angle_deg(magnet ? s.mag + Vec3{30.0, -20.0, 10.0} : s.mag, s.mag));
        worst = std::fmax(worst, angle_deg(m.mag, s.mag));
    }
    EXPECT_EQ(cond.mag_replaced(), disturbed);
    EXPECT_GT(worst_raw, 20.0);
    EXPECT_LT(worst, 0.5);
}

// A magnetometer 65 ms late: turned on by the gyroscope's last 65 ms, it
// reads what it would have read in time.
TEST(Conditioning, MagnetometerDelayIsTurnedOut) {
    Conditioning c;
    c.mag_delay_s = 0.064;  // 8 samples
    Conditioner cond(c);
    SensorSimulator sim(*motion_by_name("turns"), quiet_sensors(), 3);
    SensorSample s;
    Vec3 history[8];
    std::size_t n = 0;
    double worst_late = 0.0, worst = 0.0;
    while (sim.next(s)) {
        const Vec3 late = n >= 8 ? history[n % 8] : s.mag;
        history[n % 8] = s.mag;
        ++n;
        ImuSample m = sample_of(s);
        m.mag = late;
        cond.apply(m, s.body_rate_dps);
        if (n <= 8) continue;
        worst_late = std::fmax(worst_late, angle_deg(late, s.mag));
        worst = std::fmax(worst, angle_deg(m.mag, s.mag));
    }
    EXPECT_GT(worst_late, 3.0);
    EXPECT_LT(worst, 0.1 * worst_late);
}

TEST(Conditioning, HardAndSoftIronAreUndone) {
    Conditioning c;
    c.mag_hard_iron = {5.0, -3.0, 2.0};
    // The sensor reads x 20% strong: its inverse corrects it.
    c.mag_soft_iron[0][0] = 1.0 / 1.2;
    Conditioner cond(c);
    ImuSample m;
    m.acc_g = {0, 0, -1};
    const Vec3 field{20.0, 1.0, 40.0};
    m.mag = {field.x * 1.2 + 5.0, field.y - 3.0, field.z + 2.0};
    cond.apply(m, {});
    EXPECT_NEAR(m.mag.x, field.x, 1e-12);
    EXPECT_NEAR(m.mag.y, field.y, 1e-12);
    EXPECT_NEAR(m.mag.z, field.z, 1e-12);
}

// Off, the conditioner leaves every sample alone; any one part turns it on.
TEST(Conditioning, OffUnlessAPartIsSet) {
    EXPECT_FALSE(Conditioner(Conditioning{}).active());
    for (int part = 0; part < 7; ++part) {
        Conditioning c;
        switch (part) {
        case 0:
            c.acc_gate_g = 0.1;
            break;
        case 1:
            c.acc_angle_gate_deg = 5;
            break;
        case 2:
            c.mag_norm_gate = 0.1;
            break;
        case 3:
            c.mag_dip_gate_deg = 5;
            break;
        case 4:
            c.mag_delay_s = 0.05;
            break;
        case 5:
            c.mag_hard_iron.y = 1;
            break;
        default:
            c.mag_soft_iron[1][2] = 0.1;
            break;
        }
        EXPECT_TRUE(Conditioner(c).active()) << part;
    }
    ImuSample m;
    m.gyro_dps = {10, 20, 30};
    m.acc_g = {0.3, 0.2, -2.0};
    m.mag = {1e5, 0, 0};
    Conditioner off{Conditioning{}};
    for (int i = 0; i < 3; ++i) off.apply(m, m.gyro_dps);
    EXPECT_EQ(m.acc_g.z, -2.0);
    EXPECT_EQ(m.mag.x, 1e5);
}

}  // namespace
}  // namespace rig
