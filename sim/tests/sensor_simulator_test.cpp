// The simulated readings against closed-form physics in the library's axes
// (x forward, y right, z down; R = Rz(yaw) Ry(pitch) Rx(roll)).
#include <gtest/gtest.h>

#include <cmath>

#include "sensor_model.h"
#include "sensor_simulator.h"

namespace rig {
namespace {

struct AttitudeCase {
    double yaw, pitch, roll;  // degrees
};

// Pitch stays within 90 degrees either way, so asin can recover it and cos(pitch) stays positive.
const AttitudeCase kAttitudes[] = {
    {0, 0, 0},  {90, 0, 0},   {-135, 0, 0},  {0, 30, 0},     {0, -45, 0},
    {0, 0, 25}, {0, 0, -170}, {40, 20, -30}, {-100, 75, 10}, {170, -60, 120},
};

// With the random terms and the gyro's zero-level drift off, readings can be held to closed-form
// values within about 1e-12. Everything else keeps its default, including the sample rate and the
// field.
SensorConfig noiseless() {
    SensorConfig c;
    c.acc_noise_g = 0.0;
    c.mag_noise = 0.0;
    c.gyro.noise_steps = 0.0;
    c.gyro.zero_drift_per_s = {0, 0, 0};
    c.gyro.zero_walk = {0, 0, 0};
    return c;
}

// The reading at time 0. EXPECT is used because ASSERT cannot return from a function with a
// result, so a failed call is reported and s is still returned.
SensorSample first_sample(const MotionScript& m, const SensorConfig& c) {
    SensorSimulator sim(m, c, 7);
    SensorSample s;
    EXPECT_TRUE(sim.next(s));
    return s;
}

TEST(SensorReadings, StillDeviceReadsGravityAndFieldInBodyAxes) {
    const SensorConfig c = noiseless();
    const double f = c.field_strength, inc = c.inclination_deg * kDegToRad;
    for (const AttitudeCase& a : kAttitudes) {
        SCOPED_TRACE(::testing::Message() << a.yaw << "/" << a.pitch << "/" << a.roll);
        const double y = a.yaw * kDegToRad, p = a.pitch * kDegToRad, r = a.roll * kDegToRad;
        // Two equal keyframes hold the attitude. These angles are already in radians, unlike those
        // passed to key_deg.
        const MotionScript still("still", {{0.0, {y, p, r}}, {1.0, {y, p, r}}});
        const SensorSample s = first_sample(still, c);
        // Gravity: minus the third row of R.
        EXPECT_NEAR(s.acc.x, std::sin(p), 1e-12);
        // Level gives (0, 0, -1): z points down and the device reads the support against gravity.
        // Pitched up 30 degrees, x reads 0.5.
        EXPECT_NEAR(s.acc.y, -std::cos(p) * std::sin(r), 1e-12);
        EXPECT_NEAR(s.acc.z, -std::cos(p) * std::cos(r), 1e-12);
        // Field (F cos I, 0, F sin I): rows 0 and 2 of R.
        const double h = f * std::cos(inc), v = f * std::sin(inc);
        const double cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p), cr = std::cos(r),
                     sr = std::sin(r);
        // Level at yaw 0 this is (h, 0, v); at yaw 90 it becomes (0, -h, v).
        EXPECT_NEAR(s.mag.x, h * cy * cp - v * sp, 1e-9);
        EXPECT_NEAR(s.mag.y, h * (cy * sp * sr - sy * cr) + v * cp * sr, 1e-9);
        EXPECT_NEAR(s.mag.z, h * (cy * sp * cr + sy * sr) + v * cp * cr, 1e-9);
        // A rotation keeps the length, so the field strength must survive any attitude.
        EXPECT_NEAR(norm(s.mag), f, 1e-9);
    }
}

TEST(SensorReadings, TiltAndHeadingFormulasRecoverTheAttitude) {
    // The library takes roll = atan2(-ay, -az), pitch = asin(ax) and the
    // heading -atan2(Yh, Xh) after undoing roll and pitch.
    const SensorConfig c = noiseless();
    for (const AttitudeCase& a : kAttitudes) {
        if (std::fabs(a.roll) > 90) continue;  // the tilt formulas' range
        SCOPED_TRACE(::testing::Message() << a.yaw << "/" << a.pitch << "/" << a.roll);
        const Attitude att{a.yaw * kDegToRad, a.pitch * kDegToRad, a.roll * kDegToRad};
        const SensorSample s = first_sample(MotionScript("m", {{0.0, att}, {1.0, att}}), c);
        // Both atan2 arguments carry the factor cos(pitch), which cancels while it is positive.
        const double roll = std::atan2(-s.acc.y, -s.acc.z), pitch = std::asin(s.acc.x);
        EXPECT_NEAR(roll, att.roll, 1e-9);
        EXPECT_NEAR(pitch, att.pitch, 1e-9);
        // Undoing roll and pitch leaves (h cos yaw, -h sin yaw), with no vertical part, hence the
        // minus sign in the heading below.
        const double xh =
            std::cos(pitch) * s.mag.x + std::sin(pitch) * (std::sin(roll) * s.mag.y + std::cos(roll) * s.mag.z);
        const double yh = std::cos(roll) * s.mag.y - std::sin(roll) * s.mag.z;
        // Wrapping the difference makes angles a full turn apart count as equal.
        EXPECT_NEAR(wrap_angle(-std::atan2(yh, xh) - att.yaw), 0.0, 1e-9);
    }
}

TEST(SensorReadings, LocateFormulaRecoversLinearAcceleration) {
    // loc = R * reading + (0, 0, 1), in the library's roll, pitch, heading steps.
    const Vec3 linear[] = {{0, 0, 0}, {0.3, 0.15, 0}, {-0.2, 0.1, 0.4}};
    for (const AttitudeCase& a : kAttitudes)
        for (const Vec3& lin : linear) {
            const double y = a.yaw * kDegToRad, p = a.pitch * kDegToRad, r = a.roll * kDegToRad;
            const Vec3 m = accelerometer_reading(attitude_matrix({y, p, r}), lin);
            // Roll is undone first, then pitch, then yaw, the reverse of the order that makes up
            // R. The final + 1.0 removes gravity: at rest and level, rr is -1 and the result is 0.
            const double pp = std::cos(r) * m.y - std::sin(r) * m.z, q = std::cos(r) * m.z + std::sin(r) * m.y;
            const double s = q * std::sin(p) + m.x * std::cos(p), rr = q * std::cos(p) - m.x * std::sin(p);
            EXPECT_NEAR(s * std::cos(y) - pp * std::sin(y), lin.x, 1e-12);
            EXPECT_NEAR(s * std::sin(y) + pp * std::cos(y), lin.y, 1e-12);
            EXPECT_NEAR(rr + 1.0, lin.z, 1e-12);
        }
}

TEST(SensorReadings, LinearAccelerationPhaseAddsToGravityWhenLevel) {
    SensorConfig c = noiseless();
    const MotionScript m("accel", {{0.0, {}}, {2.0, {}}}, {{0.5, 1.0, {0.3, -0.2, 0.1}, 1.0}});
    SensorSimulator sim(m, c, 1);
    SensorSample s;
    double largest = 0.0;
    while (sim.next(s)) {
        // One full sine period at 1 Hz. At 125 samples per second the edges, 0.5 s and 1.5 s, fall
        // halfway between samples, so rounding cannot put a sample on the wrong side.
        const double k = s.time >= 0.5 && s.time < 1.5 ? std::sin(2 * kPi * (s.time - 0.5)) : 0.0;
        EXPECT_NEAR(s.acc.x, 0.3 * k, 1e-12);
        EXPECT_NEAR(s.acc.y, -0.2 * k, 1e-12);
        EXPECT_NEAR(s.acc.z, -1.0 + 0.1 * k, 1e-12);
        largest = std::max(largest, std::fabs(s.acc.x));
    }
    // Fails if the loop saw no samples, which the checks inside it would let pass. The sample
    // nearest the peak, at 0.752 s, reads almost 0.3.
    EXPECT_GT(largest, 0.29);
}

TEST(SensorReadings, NoiseHasTheConfiguredSpread) {
    SensorConfig c = noiseless();
    c.acc_noise_g = 0.01;
    c.mag_noise = 0.5;
    SensorSimulator sim(MotionScript("still", {{0.0, {}}, {80.0, {}}}), c, 11);
    SensorSample s;
    double sa = 0, sa2 = 0, sm = 0, sm2 = 0;
    std::size_t n = 0;
    // A level device at yaw 0 has this mean on mag x and zero on acc y, so the sums below hold
    // noise alone.
    const double mx = c.field_strength * std::cos(c.inclination_deg * kDegToRad);
    while (sim.next(s)) {
        sa += s.acc.y;
        sa2 += s.acc.y * s.acc.y;
        sm += s.mag.x - mx;
        sm2 += (s.mag.x - mx) * (s.mag.x - mx);
        ++n;
    }
    // 80 s gives 10001 samples, so independent noise of 0.01 leaves an error of about 0.0001 in
    // the mean, a tenth of the tolerance. The magnetometer limits keep the same proportion.
    EXPECT_NEAR(sa / n, 0.0, 0.001);
    EXPECT_NEAR(std::sqrt(sa2 / n), 0.01, 0.0005);
    EXPECT_NEAR(sm / n, 0.0, 0.05);
    EXPECT_NEAR(std::sqrt(sm2 / n), 0.5, 0.025);
}

TEST(SensorSimulator, SamplesAt125PerSecondWithTruth) {
    const MotionScript m("m", {key_deg(0, 0, 0, 0), key_deg(1, 190, 0, 0), key_deg(2, 190, 0, 0)});
    SensorSimulator sim(m, noiseless(), 1);
    // Both ends are sampled: 2 s at 125 per second is 250 intervals and 251 samples.
    EXPECT_EQ(sim.sample_count(), 251u);
    SensorSample s;
    std::size_t n = 0;
    // The yaw check after the loop reads s as the last call left it, so it relies on the call that
    // returns false keeping the final sample.
    while (sim.next(s)) {
        EXPECT_DOUBLE_EQ(s.time, n / 125.0);
        ++n;
    }
    EXPECT_EQ(n, 251u);
    // Truth yaw wrapped: 190 degrees is -170.
    EXPECT_NEAR(s.truth.yaw * kRadToDeg, -170.0, 1e-9);
}

TEST(SensorSimulator, SameSeedSameRunOtherSeedOtherNoise) {
    const MotionScript m = *motion_by_name("standard");
    SensorSimulator a(m, SensorConfig{}, 42), b(m, SensorConfig{}, 42), c(m, SensorConfig{}, 43);
    SensorSample sa, sb, sc;
    bool differs = false;
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(a.next(sa) && b.next(sb) && c.next(sc));
        EXPECT_EQ(sa.gyro_raw, sb.gyro_raw);
        EXPECT_EQ(sa.acc.x, sb.acc.x);
        EXPECT_EQ(sa.mag.z, sb.mag.z);
        // One difference anywhere in the 500 samples is enough, since a single raw gyro reading
        // may agree by chance under both seeds.
        differs = differs || sa.gyro_raw != sc.gyro_raw || sa.acc.x != sc.acc.x;
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace rig

namespace rig {
namespace {

TEST(SensorSimulator, MotionTooLongForTheSampleCountIsRefused) {
    // Each length stresses the count differently: 1e308 s times 125 overflows a double to
    // infinity, 1e17 s gives 1.25e19 samples, beyond a signed 64-bit integer, and 1e6 s gives 125
    // million, which is representable but still refused.
    for (const double seconds : {1e308, 1e17, 1e6}) {
        const Keyframe k = key_deg(0.0, 0, 0, 0);
        const MotionScript hold("hold", {k, {seconds, k.att}});
        EXPECT_THROW(SensorSimulator(hold, SensorConfig{}, 1), std::length_error) << seconds;
    }
    const Keyframe k = key_deg(0.0, 0, 0, 0);
    // The same kind of hold at 2 s is accepted, so the refusals above come from the length and not
    // from the script's shape.
    EXPECT_EQ(SensorSimulator(MotionScript("hold", {k, {2.0, k.att}}), SensorConfig{}, 1).sample_count(), 251u);
}

}  // namespace
}  // namespace rig
