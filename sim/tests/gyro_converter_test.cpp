// The converter model: zero level, scale, noise, drift and range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gyro_converter.h"

namespace rig {
namespace {

// Switches off noise, drift and random walk, so a reading depends on the rate alone; each test
// turns on just what it measures.
GyroConverterConfig quiet_config() {
    GyroConverterConfig c;
    c.zero_level = {2.0, 2.0, 2.0};
    c.zero_drift_per_s = {0, 0, 0};
    c.zero_walk = {0, 0, 0};
    c.noise_steps = 0.0;
    return c;
}

TEST(GyroConverter, RateMovesTheReadingBelowZeroBySensitivity) {
    GyroConverterConfig c = quiet_config();
    c.sensitivity = {5.0, 8.0, 2.0};
    GyroConverter conv(c, 1);
    struct Case {
        Vec3 rate;
    } cases[] = {{{0, 0, 0}}, {{50, 50, 50}}, {{-120, 30, 300}}};
    for (const Case& k : cases) {
        const RawGyro raw = conv.read(k.rate, 0.0);
        const double r[3] = {k.rate.x, k.rate.y, k.rate.z};
        for (int i = 0; i < 3; ++i) {
            // 4 offset units over 1023 steps; sensitivity in thousandths of a unit per deg/s.
            const double expected = (2.0 - c.sensitivity[i] / 1000.0 * r[i]) * 1023.0 / 4.0;
            // Half a step is the error of rounding to the nearest one. On axis 0, 50 deg/s at
            // sensitivity 5 gives (2 - 0.25) * 1023 / 4 = 447.56, so 448 passes.
            EXPECT_LE(std::fabs(raw[i] - expected), 0.5) << "axis " << i;
        }
    }
}

TEST(GyroConverter, ClampsToTheTenBitRange) {
    GyroConverter conv(quiet_config(), 1);
    // A positive rate lowers the reading, so +1000 ends at 0 and -1000 at 1023. Zero rate gives
    // 2.0 * 1023 / 4 = 511.5, which rounds up to 512.
    EXPECT_EQ(conv.read({1000, -1000, 0}, 0.0), (RawGyro{0, 1023, 512}));
}

TEST(GyroConverter, ZeroLevelAndNoiseHaveTheConfiguredStatistics) {
    GyroConverterConfig c = quiet_config();
    c.zero_level = {2.0123, 1.98, 2.0};
    c.noise_steps = 1.5;
    GyroConverter conv(c, 5);
    // With a spread of about 1.53 steps, 40000 samples leave the mean uncertain by about 0.008
    // steps, well within the tolerance of 0.05.
    const int n = 40000;
    double sum[3] = {}, sq[3] = {}, lag[3] = {};
    RawGyro prev{};
    for (int k = 0; k < n; ++k) {
        const RawGyro raw = conv.read({}, k / 125.0);
        for (int i = 0; i < 3; ++i) {
            sum[i] += raw[i];
            sq[i] += double(raw[i]) * raw[i];
            // The first reading has no predecessor, so the sum holds n - 1 products, the divisor
            // used below.
            if (k > 0) lag[i] += double(raw[i]) * prev[i];
        }
        prev = raw;
    }
    for (int i = 0; i < 3; ++i) {
        const double mean = sum[i] / n;
        const double var = sq[i] / n - mean * mean;
        EXPECT_NEAR(mean, c.zero_level[i] * 1023.0 / 4.0, 0.05) << i;
        // Rounding to steps adds 1/12 of a step squared.
        EXPECT_NEAR(std::sqrt(var), std::sqrt(1.5 * 1.5 + 1.0 / 12.0), 0.04) << i;
        // Correlation between neighbouring samples; it is near 0 for white noise, with a spread of
        // about 1 / sqrt(40000) = 0.005.
        const double corr = (lag[i] / (n - 1) - mean * mean) / var;
        EXPECT_LT(std::fabs(corr), 0.03) << i;
    }
}

TEST(GyroConverter, ZeroLevelDriftsLinearly) {
    GyroConverterConfig c = quiet_config();
    c.zero_drift_per_s = {1e-3, -2e-3, 0.0};
    c.noise_steps = 0.5;
    GyroConverter conv(c, 9);
    double early[3] = {}, late[3] = {};
    int ne = 0, nl = 0;
    for (int k = 0; k <= 125 * 60; ++k) {
        const double t = k / 125.0;
        const RawGyro raw = conv.read({}, t);
        // Counted outside the axis loop, so each sample counts once per window. Averaging over the
        // first and the last 10 s brings the noise far below the drift.
        if (t < 10.0) ++ne;
        if (t >= 50.0) ++nl;
        for (int i = 0; i < 3; ++i) {
            if (t < 10.0) early[i] += raw[i];
            if (t >= 50.0) late[i] += raw[i];
        }
    }
    // The level itself carries no reading noise, so after the last read at 60 s it can be checked
    // almost exactly.
    EXPECT_NEAR(conv.zero_level()[0], 2.0 + 60e-3, 1e-12);
    for (int i = 0; i < 3; ++i) {
        // Window means 5 s and 55 s: 50 s of drift apart.
        const double shift = (late[i] / nl - early[i] / ne) * 4.0 / 1023.0;
        EXPECT_NEAR(shift, 50.0 * c.zero_drift_per_s[i], 0.002) << i;
    }
}

// Each seed gives one independent walk. Reading noise is off and the level is read directly, so
// the walk is the only source of spread.
TEST(GyroConverter, RandomWalkSpreadGrowsWithTheSquareRootOfTime) {
    GyroConverterConfig c = quiet_config();
    c.zero_walk = {1e-3, 1e-3, 1e-3};
    const int runs = 400;
    const double seconds = 16.0;
    double sq = 0.0;
    for (int seed = 0; seed < runs; ++seed) {
        GyroConverter conv(c, seed);
        for (int k = 0; k <= 125 * seconds; ++k) conv.read({}, k / 125.0);
        // Distance from the starting level after 16 s, taken on one axis only.
        const double d = conv.zero_level()[1] - 2.0;
        sq += d * d;
    }
    // Expected spread 1e-3 * sqrt(16) = 4e-3; 400 runs give about 3.5 % error.
    EXPECT_NEAR(std::sqrt(sq / runs), 4e-3, 4e-4);
}

TEST(GyroConverter, SeedMakesTheNoiseRepeatable) {
    GyroConverterConfig c = quiet_config();
    c.noise_steps = 1.0;
    c.zero_walk = {1e-4, 1e-4, 1e-4};
    GyroConverter a(c, 77), b(c, 77), other(c, 78);
    bool differs = false;
    for (int k = 0; k < 300; ++k) {
        const RawGyro ra = a.read({10, 20, 30}, k / 125.0);
        // Both converters must be read equally often, since each read moves the noise on.
        EXPECT_EQ(ra, b.read({10, 20, 30}, k / 125.0));
        // Once a difference is found, the short circuit stops reading the third converter; one
        // difference is enough for the test.
        differs = differs || ra != other.read({10, 20, 30}, k / 125.0);
    }
    EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace rig
