// The board's lines on their way to the caller core: a reading beyond the
// limits costs one sample and is counted; a time column in milliseconds is
// noticed and read as such.
#include "head_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const double kDeg = 3.14159265358979323846 / 180.0;

// The fields of a line: time, gyroscope, accelerometer, magnetometer.
struct Fields {
    double v[10];
};

// A level board at rest (the library's axes), at time t.
Fields Resting(double t, double gyro_z_dps = 0.0) { return {{t, 0, 0, gyro_z_dps, 0, 0, -1, 20, 0, 40}}; }

std::string Text(const Fields& f, int first = 0) {
    std::string line;
    for (int i = first; i < 10; ++i) {
        char field[32];
        std::snprintf(field, sizeof field, "%s%.17g", i > first ? "," : "", f.v[i]);
        line += field;
    }
    return line;
}

orvocall::LineKind Take(diy::HeadPipeline& p, const Fields& f, double arrival_s) {
    const std::string line = Text(f);
    return p.TakeLine(line.data(), line.size(), arrival_s);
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
        const Fields good = Resting(i * 0.01, i < 150 ? 20.0 : 0.0);
        Take(without, good, 0.0);
        if (i == 120) {
            Fields bad = good;
            bad.v[1 + GetParam().axis] = GetParam().value;
            EXPECT_EQ(Take(with_bad, bad, 0.0), orvocall::LineKind::bad);
            continue;
        }
        EXPECT_EQ(Take(with_bad, good, 0.0), orvocall::LineKind::row);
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
        Take(ms, Resting(5000.0 + 10.0 * i), 0.0);
        Take(seconds, Resting(5.0 + 0.01 * i), 0.0);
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
        Take(slow, Resting(2.0 * i), 100.0 + 2.0 * i);
        Take(arriving_ms, Resting(10.0 * i), 100.0 + 0.01 * i);
    }
    EXPECT_FALSE(slow.milliseconds());
    EXPECT_TRUE(arriving_ms.milliseconds());
}

// Rows without the time column, as orvo_stream --clock reads them: the
// lines of one read are spread over the time since the read before, so a
// board read in groups gives what it gives read line by line.
TEST(HeadPipeline, ArrivalStampsDoNotDependOnTheGrouping) {
    struct Sample {
        double time_s, yaw;
    };
    const auto collect = [](void* out, double time_s, const diy::Attitude& a) {
        static_cast<std::vector<Sample>*>(out)->push_back({time_s, a.yaw});
    };
    // A 100 Hz board turning at 90 deg/s about z for a second, between rests;
    // line i is sent at 50 + i / 100 s and read in groups of `group` lines.
    const auto run = [&](int group) {
        std::vector<Sample> out;
        diy::HeadPipeline p{diy::Settings()};
        p.Observe(collect, &out);
        for (int i = 0; i < 250; i += group) {
            const int end = std::min(i + group, 250);
            for (int j = i; j < end; ++j) {
                const std::string line = Text(Resting(0.0, j >= 100 && j < 200 ? 90.0 : 0.0), 1);
                EXPECT_EQ(p.TakeLine(line.data(), line.size(), 50.0 + (end - 1) / 100.0), orvocall::LineKind::row);
            }
            p.EndArrival();
        }
        return out;
    };
    const std::vector<Sample> one_by_one = run(1);
    ASSERT_EQ(one_by_one.size(), 312u);  // 0 to 2.488 s
    EXPECT_GT(std::fabs(one_by_one.back().yaw - one_by_one[50].yaw), 5.0 * kDeg);
    for (const int group : {2, 25, 50}) {
        SCOPED_TRACE(group);
        const std::vector<Sample> grouped = run(group);
        ASSERT_EQ(grouped.size(), one_by_one.size());
        for (std::size_t k = 0; k < grouped.size(); k += 10) {
            EXPECT_NEAR(grouped[k].time_s, one_by_one[k].time_s, 1e-9);
            EXPECT_NEAR(grouped[k].yaw, one_by_one[k].yaw, 1e-6) << k;
        }
    }
}

// The board's first row decides whether it sends the time, as a header
// naming the columns does; a row of the other kind is skipped and counted,
// not read with the time of another clock. A reopened port decides anew.
TEST(HeadPipeline, FirstRowDecidesTheTimeColumn) {
    diy::HeadPipeline p{diy::Settings()};
    const auto take = [&](const std::string& line) { return p.TakeLine(line.data(), line.size(), 7.0); };
    EXPECT_EQ(take("t,gx,gy,gz,ax,ay,az,mx,my,mz"), orvocall::LineKind::header);
    EXPECT_EQ(take(Text(Resting(0.00))), orvocall::LineKind::row);
    EXPECT_EQ(take(Text(Resting(0.01), 1)), orvocall::LineKind::bad);
    EXPECT_EQ(take(Text(Resting(0.02))), orvocall::LineKind::row);
    EXPECT_EQ(p.skipped(), 1u);
    EXPECT_EQ(p.samples(), 3u);  // 0, 0.008, 0.016
    p.Restart();
    EXPECT_EQ(take(Text(Resting(0.0), 1)), orvocall::LineKind::row);
    EXPECT_EQ(take(Text(Resting(0.03))), orvocall::LineKind::bad);
    EXPECT_EQ(p.skipped(), 2u);
}

}  // namespace
