// Bad input skipped sensor by sensor without reaching the state; parameter
// checks; gyroscope units.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "ahrs_sim.h"

using namespace ahrs_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A minute of motion; sample k's readings.
struct Stream {
    // Attitude carries over from one sample to the next, and a test sets the sensor errors, such
    // as gyro_bias, on this member before it starts sampling.
    Body body;
    // The rates are computed from k alone, but each call moves the body on by one 0.01 s step. Two
    // streams therefore agree only if both are sampled equally often with the same k, even where
    // the estimator is not given the readings.
    void sample(int k, double g[3], double acc[3], double mag[3]) {
        double t = k * 0.01;
        body.step({0.3 * std::sin(t), 0.5 * std::cos(0.7 * t), 0.8 * std::sin(0.3 * t)}, 0.01, {std::sin(2 * t), 0, 0},
                  g, acc, mag);
    }
};

// Equality is exact, with no tolerance: a skipped reading must leave the very state of a run that
// never had it. A NaN in the quaternion or the bias fails here too, as NaN equals nothing.
void expect_same(const OrvoAhrs& a, const OrvoAhrs& b) {
    double qa[4], qb[4], ba[3], bb[3];
    orvoahrs_quaternion(&a, qa);
    orvoahrs_quaternion(&b, qb);
    orvoahrs_gyro_bias(&a, ba);
    orvoahrs_gyro_bias(&b, bb);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(qa[i], qb[i]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ba[i], bb[i]);
    EXPECT_EQ(orvoahrs_status(&a), orvoahrs_status(&b));
    // The byte comparison reaches whatever the readers above do not return, padding included, so
    // both states must come from init_zeroed.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// The ASSERT needs a void function, and on failure it leaves only this helper: the calling test
// goes on.
void init_zeroed(OrvoAhrs* a) {
    std::memset(a, 0, sizeof *a);  // padding too, for the byte comparison
    OrvoAhrsParams p = default_params();
    ASSERT_EQ(orvoahrs_init(a, &p, 0.01), 0);
}

// Sample 3000 of the stream has one sensor's value replaced by a bad one:
// the state afterwards is the state of a run that had no reading from that
// sensor at that sample, and stays so to the end.
TEST(BadInput, SkippedWithoutPoisoning) {
    // Besides the non-finite values there are two finite ones: 1e300, whose square overflows to
    // infinity, and -2e12. All five must be refused for each of the three sensors.
    const double bad_values[] = {kNaN, kInf, -kInf, 1e300, -2e12};
    for (int sensor = 0; sensor < 3; ++sensor) {
        for (double bad : bad_values) {
            // Only one axis is spoilt at a time, yet the reference run loses the whole reading:
            // the two sound axes beside a bad one must not be used either.
            for (int axis = 0; axis < 3; ++axis) {
                OrvoAhrs a, b;
                init_zeroed(&a);
                init_zeroed(&b);
                Stream sa, sb;
                for (int k = 0; k < 4000; ++k) {
                    double g[3], acc[3], mag[3], g2[3], acc2[3], mag2[3];
                    sa.sample(k, g, acc, mag);
                    sb.sample(k, g2, acc2, mag2);
                    if (k == 3000) {
                        double* v[3] = {g, acc, mag};
                        v[sensor][axis] = bad;
                        // A null pointer stands for a sensor without a reading. The other two
                        // sensors keep theirs, so the bad value must not cost them their update.
                        double* none[3] = {g2, acc2, mag2};
                        none[sensor] = nullptr;
                        int used = orvoahrs_update(&a, g, acc, mag, 0.0);
                        orvoahrs_update(&b, none[0], none[1], none[2], 0.0);
                        // The sensor index doubles as the bit number in the returned flags: 0
                        // tests the value 1, 1 tests 2 and 2 tests 4. The order of v and none must
                        // keep to that.
                        EXPECT_FALSE(used & (1 << sensor)) << sensor;
                    } else {
                        orvoahrs_update(&a, g, acc, mag, 0.0);
                        orvoahrs_update(&b, g2, acc2, mag2, 0.0);
                    }
                }
                SCOPED_TRACE(testing::Message() << "sensor " << sensor << " axis " << axis << " value " << bad);
                // Compared 999 samples after the bad one, so that a trace left in a slowly
                // changing part of the state has had time to spread to the rest.
                expect_same(a, b);
            }
        }
    }
}

// A gyroscope beyond ORVOAHRS_GYRO_LIMIT_RAD_S, a zero accelerometer or
// magnetometer, a bad dt: skipped in the same way.
TEST(BadInput, OutOfRangeAndBadSteps) {
    struct Case {
        const char* what;
        int sensor;  // -1: the whole sample (bad dt)
        double dt;
    } cases[] = {{"gyro over the limit", 0, 0.0}, {"zero accelerometer", 1, 0.0},
                 {"zero magnetometer", 2, 0.0},   {"NaN dt", -1, kNaN},
                 {"infinite dt", -1, kInf},       {"gap of 2 s", -1, 2.0}};
    for (const Case& c : cases) {
        OrvoAhrs a, b;
        init_zeroed(&a);
        init_zeroed(&b);
        Stream sa, sb;
        for (int k = 0; k < 3000; ++k) {
            double g[3], acc[3], mag[3], g2[3], acc2[3], mag2[3];
            sa.sample(k, g, acc, mag);
            sb.sample(k, g2, acc2, mag2);
            if (k == 2000) {
                // One axis is enough to put the rate over the limit; the other two keep their
                // ordinary values.
                if (c.sensor == 0) g[0] = 250.0;
                if (c.sensor == 1) acc[0] = acc[1] = acc[2] = 0.0;
                if (c.sensor == 2) mag[0] = mag[1] = mag[2] = 0.0;
                orvoahrs_update(&a, g, acc, mag, c.dt);
                // For a bad dt (sensor -1) the reference run gets no update at all for this
                // sample, so the call on a must change nothing. Both streams have already moved
                // on, so the two runs miss the same 0.01 s of motion.
                if (c.sensor >= 0) {
                    double* none[3] = {g2, acc2, mag2};
                    none[c.sensor] = nullptr;
                    orvoahrs_update(&b, none[0], none[1], none[2], 0.0);
                }
                continue;
            }
            orvoahrs_update(&a, g, acc, mag, 0.0);
            orvoahrs_update(&b, g2, acc2, mag2, 0.0);
        }
        SCOPED_TRACE(c.what);
        expect_same(a, b);
    }
}

// Without gravity there is no tilt to start from, so sound gyroscope and magnetometer readings
// alone return 0 and leave the identity. The first usable accelerometer sample starts the estimate
// at once.
TEST(BadInput, NothingUntilAnAccelerometerSample) {
    OrvoAhrs a;
    init_zeroed(&a);
    double g[3] = {0.1, 0.2, 0.3}, bad[3] = {kNaN, 0, 0}, mag[3] = {20, 0, 40};
    EXPECT_EQ(orvoahrs_update(&a, g, bad, mag, 0.0), 0);
    EXPECT_EQ(orvoahrs_update(&a, g, nullptr, mag, 0.0), 0);
    double q[4];
    orvoahrs_quaternion(&a, q);
    EXPECT_EQ(q[0], 1.0);
    double acc[3] = {0, 0, -9.81};
    EXPECT_TRUE(orvoahrs_update(&a, g, acc, mag, 0.0) & ORVOAHRS_INITIALISED);
}

// A state orvoahrs_init never set (all zero) is refused: nothing used,
// nothing changed, and the readers give the identity.
TEST(BadInput, ZeroedStateRefused) {
    OrvoAhrs a, zero;
    std::memset(&a, 0, sizeof a);
    std::memset(&zero, 0, sizeof zero);
    Stream s;
    for (int k = 0; k < 200; ++k) {
        double g[3], acc[3], mag[3];
        s.sample(k, g, acc, mag);
        EXPECT_EQ(orvoahrs_update(&a, g, acc, mag, 0.01), 0);
        // A dt of 0.0 stands for the period given to orvoahrs_init, which is zero here. The call
        // above passes a usable dt, so the refusal cannot rest on the missing period alone.
        EXPECT_EQ(orvoahrs_update(&a, g, acc, mag, 0.0), 0);
    }
    EXPECT_EQ(std::memcmp(&a, &zero, sizeof a), 0);
    double q[4], roll, pitch, yaw;
    orvoahrs_quaternion(&a, q);
    orvoahrs_euler(&a, &roll, &pitch, &yaw);
    EXPECT_EQ(q[0], 1.0);
    EXPECT_EQ(roll, 0.0);
    EXPECT_EQ(pitch, 0.0);
    EXPECT_EQ(yaw, 0.0);
}

TEST(Params, OutOfRangeRejected) {
    OrvoAhrsParams p = default_params();
    OrvoAhrs a;
    EXPECT_EQ(orvoahrs_init(&a, &p, 0.0), -1);
    EXPECT_EQ(orvoahrs_init(&a, &p, kNaN), -1);
    EXPECT_EQ(orvoahrs_init(&a, &p, 2.0), -1);
    EXPECT_EQ(orvoahrs_init(&a, &p, 1e-9), -1);
    p.gyro_unit = 7;
    EXPECT_EQ(orvoahrs_init(&a, &p, 0.01), -1);
    // The unit set above would make every later init fail, so the parameters start afresh.
    p = default_params();
    EXPECT_EQ(orvoahrs_param_set(&p, "no_such_thing", 1.0), -1);
    const struct {
        const char* name;
        double value;
    } bad[] = {{"tau_acc_s", 0.0},           {"tau_acc_s", kNaN},         {"tau_mag_s", -1.0},
               {"mag_recovery_factor", 0.5}, {"bias_forgetting_s", kInf}, {"rest_time_s", -1.0}};
    // An unknown name gives -1 and a known name with a bad value gives -2; in the second case the
    // field must keep its old value.
    for (const auto& b : bad) {
        double before = *orvoahrs_param_field(&p, b.name);
        EXPECT_EQ(orvoahrs_param_set(&p, b.name, b.value), -2) << b.name;
        EXPECT_EQ(*orvoahrs_param_field(&p, b.name), before) << b.name;
    }
    // every name reaches its own field
    int n = 0;
    // The name list ends with a null pointer, so n ends up as the number of names.
    for (const char* name; (name = orvoahrs_param_name(n)) != nullptr; ++n) {
        double* f = orvoahrs_param_field(&p, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(orvoahrs_param_set(&p, name, *f * 1.5), 0) << name;
        // Comparing addresses with those of all earlier names shows that no two names share a
        // field: 171 pairs for 19 names.
        for (int m = 0; m < n; ++m) EXPECT_NE(orvoahrs_param_field(&p, orvoahrs_param_name(m)), f);
    }
    EXPECT_EQ(n, 19);
    // The set with its named fields scaled by 1.5 must still pass the checks of init as a whole.
    EXPECT_EQ(orvoahrs_init(&a, &p, 0.01), 0);
}

// deg/s with the unit flag gives the same run as rad/s, and the bias is
// reported in the gyroscope's unit.
TEST(Units, DegreesAndRadiansPerSecond) {
    OrvoAhrsParams pr = default_params(), pd = default_params();
    pd.gyro_unit = ORVOAHRS_GYRO_DEG_S;
    OrvoAhrs r, d;
    ASSERT_EQ(orvoahrs_init(&r, &pr, 0.01), 0);
    ASSERT_EQ(orvoahrs_init(&d, &pd, 0.01), 0);
    Stream s;
    s.body.gyro_bias = {0.01, -0.005, 0.002};
    for (int k = 0; k < 5000; ++k) {
        double g[3], acc[3], mag[3];
        s.sample(k < 1000 ? 0 : k, g, acc, mag);
        if (k < 1000) s.body.hold(g, acc, mag);
        // kDeg is one degree in radians, so dividing turns rad/s into deg/s: a bias of 0.01 rad/s
        // reads about 0.57 deg/s.
        double gd[3] = {g[0] / kDeg, g[1] / kDeg, g[2] / kDeg};
        orvoahrs_update(&r, g, acc, mag, 0.0);
        orvoahrs_update(&d, gd, acc, mag, 0.0);
    }
    double qr[4], qd[4], br[3], bd[3];
    orvoahrs_quaternion(&r, qr);
    orvoahrs_quaternion(&d, qd);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(qr[i], qd[i], 1e-12);
    orvoahrs_gyro_bias(&r, br);
    orvoahrs_gyro_bias(&d, bd);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(bd[i] * kDeg, br[i], 1e-12);
    // Two biases left at zero would also agree, so at least half of the true 0.01 rad/s must have
    // been found.
    EXPECT_GT(std::fabs(br[0]), 0.005);
}

// The accelerometer in any unit: the run of m/s^2 wherever its squares stay
// normal numbers; down where gravity squared underflows, a finite bias.
TEST(Units, AnyAccelerometerScale) {
    OrvoAhrsParams p = default_params();
    double qref[4] = {1, 0, 0, 0}, bref[3] = {0, 0, 0};
    // The scale 1.0 has to come first, because its run fills qref and bref for the others.
    for (double scale : {1.0, 1e-3, 1e-150, 1e10, 1e-158, 1e-161, 1e-162}) {
        OrvoAhrs a;
        ASSERT_EQ(orvoahrs_init(&a, &p, 0.01), 0);
        Stream s;
        s.body.gyro_bias = {0.01, -0.005, 0.002};
        for (int k = 0; k < 5000; ++k) {
            double g[3], acc[3], mag[3];
            s.sample(k < 1000 ? 0 : k, g, acc, mag);
            if (k < 1000) s.body.hold(g, acc, mag);
            // jolts of up to 2.5 g, whose squares stay above the smallest numbers
            double jolt = k < 1000 ? 1.0 : 1.0 + 1.5 * std::pow(std::sin(0.02 * k), 2);
            // All three axes grow by the same factor, so a jolt changes the length of the reading
            // but not its direction.
            for (double& x : acc) x *= scale * jolt;
            orvoahrs_update(&a, g, acc, mag, 0.0);
            double b[3];
            orvoahrs_gyro_bias(&a, b);
            // Checked at each sample, so a failure names the first k at which the bias stops being
            // finite.
            ASSERT_TRUE(std::isfinite(b[0]) && std::isfinite(b[1]) && std::isfinite(b[2])) << scale << " " << k;
        }
        double q[4], b[3];
        orvoahrs_quaternion_6axis(&a, q);
        orvoahrs_gyro_bias(&a, b);
        if (scale == 1.0) {
            std::memcpy(qref, q, sizeof q);
            std::memcpy(bref, b, sizeof b);
        }
        // Gravity at 1e-158 squares to about 1e-314, below the smallest normal double of about
        // 2.2e-308, where digits are lost. For such scales only the finite bias above is required.
        if (scale < 1e-154) continue;
        // The dot product of two unit quaternions is the cosine of half the angle between them,
        // hence the 0.5 in the limit; its absolute value is taken because q and -q are the same
        // attitude.
        double dot = std::fabs(q[0] * qref[0] + q[1] * qref[1] + q[2] * qref[2] + q[3] * qref[3]);
        EXPECT_GT(dot, std::cos(0.5 * 0.01 * kDeg)) << scale;  // within 0.01 deg
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], bref[i], 1e-6) << scale;
    }
}

}  // namespace
