// The export CSV: well-formed, and the same run as the simulator and the
// driver give sample by sample.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "csv_io.h"
#include "sensor_export.h"
#include "simulation_run.h"

namespace rig {
namespace {

struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<double>> rows;
    int col(const std::string& name) const {
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << name;
        return 0;
    }
};

// Parses the export strictly: every row as wide as the header, every field a
// finite number.
Csv parse(const std::string& text) {
    Csv csv;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    csv.header = split_fields(line);
    std::size_t n = 1;
    while (std::getline(in, line)) {
        ++n;
        const std::vector<std::string> f = split_fields(line);
        EXPECT_EQ(f.size(), csv.header.size()) << "line " << n;
        std::vector<double> row;
        for (const std::string& s : f) {
            double v = 0.0;
            EXPECT_TRUE(parse_number(s, v)) << "line " << n << ": '" << s << "'";
            row.push_back(v);
        }
        csv.rows.push_back(row);
    }
    return csv;
}

struct Exported {
    Csv csv;
    AttitudeErrorReport report;
};

Exported export_motion(const MotionScript& m, const SensorConfig& sensors, const CallerConfig& caller,
                       std::uint64_t seed) {
    std::ostringstream out;
    Exported e;
    e.report = export_run(m, sensors, caller, seed, out);
    e.csv = parse(out.str());
    return e;
}

const char* const kAxes[3] = {"x", "y", "z"};

TEST(SensorExport, HeaderNamesEveryColumnOnce) {
    const std::vector<std::string> h = split_fields(kExportHeader);
    ASSERT_EQ(h.size(), static_cast<std::size_t>(kExportColumns));
    for (std::size_t i = 0; i < h.size(); ++i)
        for (std::size_t j = i + 1; j < h.size(); ++j) EXPECT_NE(h[i], h[j]);
    EXPECT_EQ(h.front(), "time_s");
}

TEST(SensorExport, RowsAreTheSimulatorsSamplesAndTheDriversOrientation) {
    const MotionScript motion = *motion_by_name("standard");
    const SensorConfig sensors;
    const CallerConfig caller;
    const std::uint64_t seed = 4;
    const Exported e = export_motion(motion, sensors, caller, seed);
    const Csv& c = e.csv;

    SensorSimulator sim(motion, sensors, seed);
    ASSERT_EQ(c.rows.size(), sim.sample_count());
    const int t = c.col("time_s"), ax = c.col("acc_x_g"), mx = c.col("mag_x_uT");
    const int ty = c.col("true_yaw_deg"), tp = c.col("true_pitch_deg"), tr = c.col("true_roll_deg");
    const int oy = c.col("orvo_yaw_deg"), op = c.col("orvo_pitch_deg"), orr = c.col("orvo_roll_deg");
    AttitudeErrorStats from_csv;
    SensorSample s;
    for (const std::vector<double>& row : c.rows) {
        ASSERT_TRUE(sim.next(s));
        SCOPED_TRACE(::testing::Message() << "sample " << s.index);
        // %.17g round-trips: the exact doubles of the run.
        EXPECT_EQ(row[t], s.time);
        EXPECT_EQ(row[ax], s.acc.x);
        EXPECT_EQ(row[ax + 1], s.acc.y);
        EXPECT_EQ(row[ax + 2], s.acc.z);
        EXPECT_EQ(row[mx], s.mag.x);
        EXPECT_EQ(row[mx + 1], s.mag.y);
        EXPECT_EQ(row[mx + 2], s.mag.z);
        EXPECT_NEAR(row[ty], s.truth.yaw * kRadToDeg, 1e-9);
        EXPECT_NEAR(row[tp], s.truth.pitch * kRadToDeg, 1e-9);
        EXPECT_NEAR(row[tr], s.truth.roll * kRadToDeg, 1e-9);
        from_csv.add({row[ty] * kDegToRad, row[tp] * kDegToRad, row[tr] * kDegToRad},
                     {row[oy] * kDegToRad, row[op] * kDegToRad, row[orr] * kDegToRad});
    }
    // The orvo columns are what the driver read back: the same error as the run's own.
    const AttitudeErrorReport r = from_csv.report();
    EXPECT_NEAR(r.yaw.rms, e.report.yaw.rms, 1e-9);
    EXPECT_NEAR(r.pitch.max, e.report.pitch.max, 1e-9);
    EXPECT_NEAR(r.roll.rms, e.report.roll.rms, 1e-9);
    const AttitudeErrorReport direct = run_simulation(motion, sensors, caller, seed);
    EXPECT_EQ(e.report.total.rms, direct.total.rms);
}

TEST(SensorExport, TrueRatesIntegrateToTheTruthAndCalibratedRatesFollowThem) {
    // A known turn: 90 degrees right, then 40 up.
    const MotionScript m("turn", {key_deg(0, 0, 0, 0), key_deg(0.5, 0, 0, 0), key_deg(2.5, 90, 0, 0),
                                  key_deg(3.0, 90, 0, 0), key_deg(4.0, 90, 40, 0), key_deg(4.5, 90, 40, 0)});
    const SensorConfig sensors;
    const Csv c = export_motion(m, sensors, CallerConfig{}, 9).csv;
    const double dt = 1.0 / sensors.sample_rate_hz;
    // One converter step in rad/s: 4/1023 offset units at 5/1000 units per deg/s.
    const double step = 4.0 / 1023.0 / (sensors.gyro.sensitivity[0] / 1000.0) * kDegToRad;
    double turned[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int tru = c.col(std::string("true_rate_") + kAxes[i] + "_rad_s");
        const int cal = c.col(std::string("gyro_cal_") + kAxes[i] + "_rad_s");
        double diff_sum = 0.0, worst = 0.0;
        for (const std::vector<double>& row : c.rows) {
            turned[i] += row[tru] * dt;
            diff_sum += row[cal] - row[tru];
            worst = std::fmax(worst, std::fabs(row[cal] - row[tru]));
        }
        // Rounding (half a step) plus noise (0.35 steps, at most 6 sigma).
        EXPECT_LE(worst, (0.5 + 6.0 * 0.35) * step) << kAxes[i];
        EXPECT_NEAR(diff_sum / c.rows.size(), 0.0, 0.05 * step) << kAxes[i];
    }
    // Body axes: the yaw turn is about z; the look up then about y.
    EXPECT_NEAR(turned[0] * kRadToDeg, 0.0, 1e-6);
    EXPECT_NEAR(turned[1] * kRadToDeg, 40.0, 1e-6);
    EXPECT_NEAR(turned[2] * kRadToDeg, 90.0, 1e-6);
    const std::vector<double>& last = c.rows.back();
    EXPECT_NEAR(last[c.col("true_yaw_deg")], 90.0, 1e-9);
    EXPECT_NEAR(last[c.col("true_pitch_deg")], 40.0, 1e-9);
}

TEST(SensorExport, DriverRatesCarryTheZeroLevelBiasTheCalibratedOnesDoNot) {
    const MotionScript still = *motion_by_name("still");
    const SensorConfig sensors;
    CallerConfig caller;
    caller.gyro_zero_level = {2.0, 2.0, 2.0};
    const Csv c = export_motion(still, sensors, caller, 2).csv;
    SensorSimulator sim(still, sensors, 2);
    SensorSample s;
    for (const std::vector<double>& row : c.rows) {
        ASSERT_TRUE(sim.next(s));
        for (int i = 0; i < 3; ++i) {
            // Same readings, other zero level: the difference is the bias,
            // (zero level - nominal) / sensitivity * 1000 deg/s, read as a
            // negative rate (a rate reads below the zero level).
            const double bias_dps =
                (s.zero_level[i] - caller.gyro_zero_level[i]) / sensors.gyro.sensitivity[i] * 1000.0;
            const double d = row[c.col(std::string("gyro_") + kAxes[i] + "_rad_s")] -
                             row[c.col(std::string("gyro_cal_") + kAxes[i] + "_rad_s")];
            ASSERT_NEAR(d, -bias_dps * kDegToRad, 1e-12) << "sample " << s.index << " axis " << kAxes[i];
        }
    }
    // The default converter is off its nominal level by several tenths of a deg/s.
    EXPECT_GT(std::fabs(s.zero_level[0] - 2.0) / 5.0 * 1000.0, 0.3);
}

}  // namespace
}  // namespace rig
