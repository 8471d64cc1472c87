// The board's readings on their way to the caller core: a reading beyond
// the limits costs one sample and is counted; a time column in
// milliseconds is noticed and read as such.
#include "head_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kDeg = 3.14159265358979323846 / 180.0;

// A level board at rest (the library's axes), at time t.
diy::SensorReading Resting(double t, double gyro_z_dps = 0.0) {
    diy::SensorReading r;
    r.has_time = true;
    r.time_s = t;
    r.gyro_dps[2] = gyro_z_dps;
    r.acc_g[2] = -1.0;
    r.mag[0] = 20.0;
    r.mag[2] = 40.0;
    return r;
}

struct BadCase {
    const char* name;
    int axis;  // 0-2 gyroscope, 3-5 accelerometer, 6-8 magnetometer
    double value;
};

class HeadPipelineBadReading : public testing::TestWithParam<BadCase> {};

// One wild line among good ones at 100 Hz: skipped, counted, and the
// attitude is the one without that line (the grid fills across it).
TEST_P(HeadPipelineBadReading, CostsOneSample) {
    diy::Settings settings;
    diy::HeadPipeline with_bad(settings), without(settings);
    for (int i = 0; i < 300; ++i) {
        const diy::SensorReading good = Resting(i * 0.01, i < 150 ? 20.0 : 0.0);
        without.Take(good, 0.0);
        if (i == 120) {
            diy::SensorReading bad = good;
            double* fields[9] = {&bad.gyro_dps[0], &bad.gyro_dps[1], &bad.gyro_dps[2], &bad.acc_g[0], &bad.acc_g[1],
                                 &bad.acc_g[2],    &bad.mag[0],      &bad.mag[1],      &bad.mag[2]};
            *fields[GetParam().axis] = GetParam().value;
            EXPECT_FALSE(with_bad.Take(bad, 0.0));
            continue;
        }
        EXPECT_TRUE(with_bad.Take(good, 0.0));
    }
    EXPECT_EQ(with_bad.skipped(), 1u);
    EXPECT_EQ(with_bad.samples(), without.samples());
    EXPECT_EQ(with_bad.restarts(), 0u);
    EXPECT_NEAR(with_bad.attitude().yaw, without.attitude().yaw, 0.05 * kDeg);
    EXPECT_NEAR(with_bad.attitude().roll, 0.0, 1e-3);
    EXPECT_NEAR(with_bad.attitude().pitch, 0.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadPipelineBadReading,
                         testing::Values(BadCase{"gyro_1e6", 0, 1e6}, BadCase{"gyro_float_max", 1, 3.4e38},
                                         BadCase{"acc_1000g", 5, -1000.0}, BadCase{"mag_1e7", 6, 1e7}),
                         [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// A board stamping milliseconds: 100 Hz lines 10 "seconds" apart. After a
// few lines the column is read as milliseconds and the lines fill the
// 125 Hz grid, instead of a new grid (one sample) at every line.
TEST(HeadPipeline, MillisecondTimeColumnIsNoticed) {
    const diy::Settings settings;
    diy::HeadPipeline ms(settings), seconds(settings);
    const int lines = 201;  // 2 s at 100 Hz
    for (int i = 0; i < lines; ++i) {
        ms.Take(Resting(5000.0 + 10.0 * i), 0.0);
        seconds.Take(Resting(5.0 + 0.01 * i), 0.0);
    }
    EXPECT_TRUE(ms.milliseconds());
    EXPECT_LE(ms.restarts(), static_cast<unsigned long>(orvocall::MillisecondWatch::kMillisecondRuns));
    // The lines after the first few span about 1.9 s: about 240 samples.
    EXPECT_GT(ms.samples(), 235u);
    // A board in seconds is never taken for one in milliseconds.
    EXPECT_FALSE(seconds.milliseconds());
    EXPECT_EQ(seconds.samples(), 251u);
    EXPECT_EQ(seconds.restarts(), 0u);

    // Nor is a slow one, a line every 2 s arriving every 2 s; a board in
    // milliseconds whose lines arrive 10 ms apart is found as before.
    diy::HeadPipeline slow(settings), arriving_ms(settings);
    for (int i = 0; i < 20; ++i) {
        slow.Take(Resting(2.0 * i), 100.0 + 2.0 * i);
        arriving_ms.Take(Resting(10.0 * i), 100.0 + 0.01 * i);
    }
    EXPECT_FALSE(slow.milliseconds());
    EXPECT_TRUE(arriving_ms.milliseconds());
}

}  // namespace
