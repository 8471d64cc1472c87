// The shipped recording through the library's own reading path (lines,
// axis signs, 125 Hz grid, driver) gives orvo_replay's orientations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "head_pipeline.h"
#include "settings.h"

namespace {

const double kRadToDeg = 180.0 / 3.14159265358979323846;

// Both sides are compared in degrees: Collect converts the pipeline's radians, while ReadReference
// stores the file's columns as they stand.
struct Row {
    double time_s, roll_deg, pitch_deg, yaw_deg;
};

void Collect(void* rows, double time_s, const diy::Attitude& a) {
    static_cast<std::vector<Row>*>(rows)->push_back(
        {time_s, a.roll * kRadToDeg, a.pitch * kRadToDeg, a.yaw * kRadToDeg});
}

// The first line is dropped as the header, and a line that doesn't start with four comma-separated
// numbers is left out. A file that can't be opened gives an empty vector, which the caller's size
// check turns into a failure.
std::vector<Row> ReadReference(const char* path) {
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        Row r;
        if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &r.time_s, &r.roll_deg, &r.pitch_deg, &r.yaw_deg) == 4)
            rows.push_back(r);
    }
    return rows;
}

// Angles just either side of the half turn must count as close. For 179.9 and -179.9 the remainder
// is 359.8, which becomes -0.2 and returns 0.2. One correction is enough because fmod keeps the
// result within 360 of zero.
double AngleDifference(double a_deg, double b_deg) {
    double d = std::fmod(a_deg - b_deg, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return std::fabs(d);
}

TEST(Recording, MatchesOrvoReplay) {
    std::ifstream in(DIY_RECORDING);
    // A missing recording skips the test, but once it's there a missing reference is a failure.
    if (!in) GTEST_SKIP() << "no recording at " << DIY_RECORDING;
    const std::vector<Row> reference = ReadReference(DIY_REFERENCE);
    ASSERT_GT(reference.size(), 10000u) << "reference from orvo_replay missing: " << DIY_REFERENCE;

    diy::Settings settings;
    char error[128];
    const char kIni[] = "signs = 1,-1,-1\n";
    ASSERT_TRUE(diy::ParseSettings(kIni, sizeof kIni - 1, settings, error, sizeof error)) << error;
    diy::HeadPipeline pipeline(settings);
    std::vector<Row> rows;
    pipeline.Observe(&Collect, &rows);
    std::string line;
    unsigned long headers = 0;
    while (std::getline(in, line)) {
        // The arrival time is the same for each line, so it can't supply the rising sample times
        // compared below.
        const orvocall::LineKind kind = pipeline.TakeLine(line.data(), line.size(), 0.0);
        ASSERT_NE(kind, orvocall::LineKind::bad) << pipeline.line_message();
        headers += kind == orvocall::LineKind::header;
    }
    EXPECT_EQ(headers, 1u);
    EXPECT_EQ(pipeline.skipped(), 0u);
    EXPECT_EQ(pipeline.restarts(), 0u);
    EXPECT_EQ(pipeline.samples(), reference.size());
    // This has to stop the test on a mismatch, since the loop indexes both vectors by the
    // reference's size.
    ASSERT_EQ(rows.size(), reference.size());
    double worst = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_NEAR(rows[i].time_s, reference[i].time_s, 1e-6) << "row " << i;
        worst = std::fmax(worst, AngleDifference(rows[i].roll_deg, reference[i].roll_deg));
        worst = std::fmax(worst, AngleDifference(rows[i].pitch_deg, reference[i].pitch_deg));
        worst = std::fmax(worst, AngleDifference(rows[i].yaw_deg, reference[i].yaw_deg));
    }
    // orvo_replay prints four decimals.
    EXPECT_LT(worst, 1e-4);
}

}  // namespace
