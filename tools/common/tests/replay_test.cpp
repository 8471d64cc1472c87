// Replay of logs: timing onto the library's rate, axis signs, the output
// file, and errors that name the line and leave no partial output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "csv_io.h"
#include "log_row_timing.h"
#include "replay.h"
#include "sensor_model.h"

namespace rig {
namespace {

namespace fs = std::filesystem;

// Exercises the log replay at two levels, with synthetic rows whose correct result can be worked
// out by hand. The LogTiming tests push rows straight into the timing stage and inspect the
// samples its callback receives. The ReplayFiles tests run replay_file on real files in a scratch
// directory and check the summary, the output text and the directory listing, so a leftover
// temporary file fails them too. Rows built here put a different multiple of the rate on each
// gyroscope axis, so swapped axes show up, and hold a level z-down gravity reading.
LogRow row_at(double t, double rate, double acc_x) {
    LogRow r;
    r.time = t;
    r.gyro_dps = {rate, -rate, 2.0 * rate};
    r.acc_g = {acc_x, 0.0, -1.0};
    r.mag = {20.0, 0.0, 40.0};
    return r;
}

// Feeds the rows one at a time and collects what the callback delivers. Nothing is flushed after
// the last push, so every expected sample has to come out while the rows are being pushed.
std::vector<TimedSample> run_timing(Timing timing, double rate_hz, const std::vector<LogRow>& rows) {
    std::vector<TimedSample> out;
    LogTiming t(timing, rate_hz, [&](const TimedSample& s) { out.push_back(s); });
    for (const LogRow& r : rows) t.push(r);
    return out;
}

// A linear ramp makes the check exact: interpolating between rows adds no error, and the mean over
// a sample period has a closed form. For k = 1 the period is 0 to 0.008 s, so the mean is 10 + 10
// * 0.008 = 10.08 deg/s, where the rate at its end would be 10.16.
TEST(LogTiming, ResampleIntegratesTheInterpolatedRateExactly) {
    // 100 rows a second for 2 s of a rate ramp w(t) = 10 + 20 t deg/s.
    std::vector<LogRow> rows;
    for (int i = 0; i <= 200; ++i) rows.push_back(row_at(i / 100.0, 10.0 + 20.0 * (i / 100.0), i / 100.0));
    const auto out = run_timing(Timing::resample, 0.0, rows);
    ASSERT_EQ(out.size(), 251u);  // 0 to 2 s at 125 per second
    // The first sample has no period before it to average over, so it carries the first row's rate
    // as it is.
    EXPECT_DOUBLE_EQ(out[0].gyro_dps.x, 10.0);
    for (std::size_t k = 1; k < out.size(); ++k) {
        const double a = (k - 1) / 125.0, b = k / 125.0;
        EXPECT_NEAR(out[k].time, b, 1e-12);
        EXPECT_EQ(out[k].period_scale, 1.0);
        // Mean of a linear rate over [a, b].
        EXPECT_NEAR(out[k].gyro_dps.x, 10.0 + 10.0 * (a + b), 1e-9) << k;
        EXPECT_NEAR(out[k].gyro_dps.z, 2.0 * (10.0 + 10.0 * (a + b)), 1e-9) << k;
        // Acceleration is interpolated at the sample's own time, not averaged over the period: its
        // x was set equal to t, so it must read b and not (a + b) / 2.
        EXPECT_NEAR(out[k].acc_g.x, b, 1e-12) << k;
    }
}

TEST(LogTiming, RateOptionReplacesTheTimeColumn) {
    std::vector<LogRow> rows;
    // Falling times would be an error if they were read, so getting any result shows that the
    // given rate alone sets the clock: 51 rows at 50 Hz span 1 s, which makes 125 + 1 samples.
    for (int i = 0; i <= 50; ++i) rows.push_back(row_at(999.0 - i, 5.0, 0.0));  // times run backwards
    const auto out = run_timing(Timing::resample, 50.0, rows);
    ASSERT_EQ(out.size(), 126u);  // 1 s
    EXPECT_NEAR(out.back().time, 1.0, 1e-12);
    EXPECT_NEAR(out.back().gyro_dps.x, 5.0, 1e-12);
}

// In this mode each sample carries the mean of its row's rate and the one before, and its interval
// in units of the 1/125 s period. Row 2 gives (10 + 30) / 2 = 20 deg/s and 0.01 * 125 = 1.25; row
// 3 gives 40 deg/s and 0.02 * 125 = 2.5.
TEST(LogTiming, ScaleKeepsOneSamplePerRowWithItsInterval) {
    const std::vector<LogRow> rows = {row_at(0.0, 10.0, 0), row_at(0.01, 30.0, 0), row_at(0.03, 50.0, 0)};
    const auto out = run_timing(Timing::scale, 0.0, rows);
    ASSERT_EQ(out.size(), 3u);
    // With times from the log the first row has no interval, so its scale stays at 1.
    EXPECT_EQ(out[0].period_scale, 1.0);
    EXPECT_DOUBLE_EQ(out[1].gyro_dps.x, 20.0);
    EXPECT_NEAR(out[1].period_scale, 1.25, 1e-12);
    EXPECT_DOUBLE_EQ(out[2].gyro_dps.x, 40.0);
    EXPECT_NEAR(out[2].period_scale, 2.5, 1e-12);
    // With a fixed rate the interval is known before a second row arrives, so even the first
    // sample gets 125 / 100 = 1.25.
    EXPECT_NEAR(run_timing(Timing::scale, 100.0, rows)[0].period_scale, 1.25, 1e-12);
}

TEST(LogTiming, TimeThatDoesNotRiseNamesTheLine) {
    for (Timing timing : {Timing::resample, Timing::scale}) {
        LogTiming t(timing, 0.0, [](const TimedSample&) {});
        // b and c share the same time: equal counts as not rising, not just falling.
        LogRow a = row_at(0.0, 0, 0), b = row_at(0.01, 0, 0), c = row_at(0.01, 0, 0);
        a.line = 2;
        b.line = 3;
        c.line = 7;
        t.push(a);
        t.push(b);
        try {
            t.push(c);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), 7u);
            EXPECT_NE(e.detail().find("does not come after"), std::string::npos);
        }
    }
}

// Rows 10 ms apart with one jump before row 50; the timing counts what it emits.
struct GapRun {
    std::size_t samples = 0;
    std::size_t restarts = 0;
    std::size_t error_line = 0;
    std::string error;
};

// Pushes 50 rows from 0 to 0.49 s, then 50 more from jump_to on, so the gap under test is jump_to
// - 0.49 s. An error ends the pushing but keeps the counts reached so far, which lets the tests
// check what was emitted before the stop.
GapRun run_gap(Timing timing, double jump_to, GapRules rules) {
    GapRun run;
    LogTiming t(
        timing, 0.0, [&](const TimedSample&) { ++run.samples; }, rules);
    try {
        for (int i = 0; i < 100; ++i) {
            LogRow r = row_at(i < 50 ? i / 100.0 : jump_to + (i - 50) / 100.0, 1.0, 0.0);
            r.line = static_cast<std::size_t>(i) + 2;
            t.push(r);
        }
    } catch (const CsvError& e) {
        run.error_line = e.line();
        run.error = e.detail();
    }
    run.restarts = t.restarts();
    return run;
}

TEST(LogTiming, GapBeyondTheLimitStopsAtItsLine) {
    // Samples of the rows before the jump: 0 to 0.49 s on the 125 Hz grid.
    const std::size_t before = 62;
    for (Timing timing : {Timing::resample, Timing::scale}) {
        // The values run from absurd times, where a sample count computed from the gap could
        // overflow, down to 1.5, whose gap of 1.01 s is just over the default limit of 1 s.
        for (const double jump_to : {1e308, 36000.0, 1e6, 1e12, 3600.0, 1.5}) {
            SCOPED_TRACE(jump_to);
            const GapRun run = run_gap(timing, jump_to, GapRules{});
            EXPECT_EQ(run.error_line, 52u);
            EXPECT_NE(run.error.find("more than --max-gap 1.000000 s"), std::string::npos) << run.error;
            // No sample may come from the gap itself: resampling has emitted its grid up to 0.49
            // s, scaling one sample for each of the 50 good rows.
            EXPECT_EQ(run.samples, timing == Timing::resample ? before : 50u);
        }
    }
}

TEST(LogTiming, AllowedGapIsFilledUpToTenSecondsAndNeverBeyond) {
    // A filled gap leaves one unbroken grid: a log ending at 1.94 s gives floor(1.94 * 125) + 1 =
    // 243 samples. A restart gives 62 before the jump, one at the row that restarts the grid and
    // 61 more over its 0.49 s.
    struct Case {
        double jump_to, max_gap;
        std::size_t samples, restarts;
    } cases[] = {
        {1.45, 1.0, 243, 0},               // a 0.96 s gap is allowed and filled, to 1.94 s
        {9.49, 10.0, 1248, 0},             // a 9 s gap with --max-gap 10, to 9.98 s
        {3600.0, 3600.0, 62 + 1 + 61, 1},  // 1 h allowed: grid restarts at the row, nothing filled
        {1e12, 86400.0, 62, 0},            // still beyond the limit: error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jump_to);
        const GapRun run = run_gap(Timing::resample, c.jump_to, GapRules{c.max_gap, false});
        EXPECT_EQ(run.samples, c.samples);
        EXPECT_EQ(run.restarts, c.restarts);
        // Bounds the output whatever limit the user allows: a gap can add at most kMaxGapSamples
        // to what the 100 rows need.
        EXPECT_LE(run.samples, 100 + kMaxGapSamples);
    }
}

TEST(LogTiming, LiveStreamRestartsAtABadTimeInsteadOfStopping) {
    // One jump too far ahead, then three times that do not rise: 0.2 and 0.0 fall back into or to
    // the start of the range already seen, -5.0 goes before it. With the second rule set to true
    // each must restart the grid once, without an error.
    for (const double jump_to : {100.0, 0.2, 0.0, -5.0}) {
        SCOPED_TRACE(jump_to);
        const GapRun run = run_gap(Timing::resample, jump_to, GapRules{1.0, true});
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(run.restarts, 1u);
        EXPECT_EQ(run.samples, 62u + 1u + 61u);
    }
}

class ReplayFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The test name and process id keep the directories of tests running in parallel apart;
        // clearing it first removes what an aborted run with the same id may have left.
        dir_ = fs::path(::testing::TempDir()) /
               (std::string("rig_replay_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read by the next one.
    void write(const std::string& name, const std::string& text) const { std::ofstream(path(name)) << text; }
    // Directory order is unspecified, so the names are sorted to compare them with a fixed list.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> lines(const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }

    fs::path dir_;
};

// A device at level turning right at 60 deg/s from 1.00 s to 2.49 s (90
// degrees by the trapezoid rule over the logged rates), logged at 100 Hz in
// a z-up frame (x forward, y left, z up) like the shipped recording. The
// rate starts and stops at once, so the start of the turn is never taken for
// a resting gyroscope's bias.
std::string z_up_turn_log() {
    // The trapezoid sum is 0.3 degrees for the step up, 149 * 0.6 between the equal rates and 0.3
    // for the step down: 90 degrees.
    const Vec3 field = field_vector(48.0, 64.0, 0.0);
    std::ostringstream out;
    out << "Time (s),gx,gy,gz,ax,ay,az,mx,my,mz\n";
    for (int i = 0; i <= 350; ++i) {
        const double t = i / 100.0;
        const double rate = i >= 100 && i < 250 ? 60.0 : 0.0;
        // The heading behind the magnetometer readings: 0 until 1 s, then 60 deg/s, held at 90
        // degrees from 2.5 s on, so it ends where the gyroscope's turn does.
        const double yaw = 60.0 * std::min(std::max(t - 1.0, 0.0), 1.5) * kDegToRad;
        const Vec3 mag = magnetometer_reading(attitude_matrix({yaw, 0.0, 0.0}), field);
        // Written in z-up axes, so y and z are negated: a right turn is a negative rate about z
        // and level gravity reads +1. Signs of {1, -1, -1} undo this.
        out << format_fixed(t, 2) << ",0,0," << -rate << ",0,0,1," << mag.x << ',' << -mag.y << ',' << -mag.z << '\n';
    }
    return out.str();
}

ReplayOptions gyro_only(Timing timing, const Vec3& signs) {
    ReplayOptions o;
    o.caller.timing = timing;
    o.gyro_signs = o.acc_signs = o.mag_signs = signs;
    o.caller.calc_options = ORVO_OPT_GYRO;
    return o;
}

TEST_F(ReplayFiles, TurnComesOutAtTheRightAngleWithEitherTiming) {
    write("log.csv", z_up_turn_log());
    // Resampling 3.5 s gives floor(437.5) + 1 = 438 samples, while scaling keeps the 351 rows.
    struct Case {
        Timing timing;
        Vec3 signs;
        double yaw_deg;
        std::size_t lines;
    } cases[] = {
        {Timing::resample, {1, -1, -1}, 90.0, 1 + 438},  // header + 0 to 3.5 s at 125/s
        {Timing::scale, {1, -1, -1}, 90.0, 1 + 351},     // header + one line per row
        {Timing::resample, {1, 1, 1}, -90.0, 1 + 438},   // z up taken as z down: turns the other way
    };
    for (const Case& c : cases) {
        // Each case writes to the same out.csv, so the second and third also show that a finished
        // replay replaces an older output.
        const ReplaySummary s = replay_file(path("log.csv"), path("out.csv"), gyro_only(c.timing, c.signs));
        EXPECT_EQ(s.rows, 351u);
        EXPECT_NEAR(s.last.yaw * kRadToDeg, c.yaw_deg, 0.05);
        const auto out = lines(path("out.csv"));
        ASSERT_EQ(out.size(), c.lines);
        EXPECT_EQ(out[0], replay_header());
        EXPECT_EQ(split_fields(out[1]).size(), split_fields(replay_header()).size());
        // Column 3, counted from 0 after time, roll and pitch, is the yaw in degrees; the last
        // line must agree with the summary.
        EXPECT_NEAR(std::stod(split_fields(out.back())[3]), c.yaw_deg, 0.05);
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"log.csv", "out.csv"}));
}

TEST_F(ReplayFiles, BadLineLeavesNoOutputAndNamesTheLine) {
    std::string log = "t,gx,gy,gz,ax,ay,az,mx,my,mz\n";
    for (int i = 0; i < 600; ++i) {
        log += format_fixed(i / 100.0, 2) + (i == 498 ? ",0,0,x,0,0,-1,20,0,40\n" : ",0,0,0,0,0,-1,20,0,40\n");
    }
    write("bad.csv", log);
    try {
        replay_file(path("bad.csv"), path("out.csv"), ReplayOptions{});
        ADD_FAILURE() << "no error";
    } catch (const ReplayError& e) {
        EXPECT_EQ(std::string(e.what()),
                  path("bad.csv") + " line 500: column 4 (gyroscope z): 'x' is not a finite number");
    }
    EXPECT_EQ(files(), std::vector<std::string>{"bad.csv"});
}

TEST_F(ReplayFiles, FailedReplayKeepsAnEarlierOutput) {
    write("out.csv", "earlier result\n");
    // The second row has 7 fields instead of 10, so the failure comes after one good row.
    write("bad.csv", "0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1\n");
    EXPECT_THROW(replay_file(path("bad.csv"), path("out.csv"), ReplayOptions{}), ReplayError);
    EXPECT_EQ(lines(path("out.csv")), std::vector<std::string>{"earlier result"});
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "out.csv"}));
}

TEST_F(ReplayFiles, OtherFailuresAreReported) {
    write("header.csv", "t,gx,gy,gz,ax,ay,az,mx,my,mz\n");
    write("good.csv", "0,0,0,0,0,0,-1,20,0,40\n");
    // None of these errors belongs to a log line, so the messages carry no line number. The last
    // case needs a readable input, since only then is the missing output directory what fails.
    struct Case {
        std::string in, out, message;
    } cases[] = {
        {path("missing.csv"), path("out.csv"), "cannot open " + path("missing.csv")},
        {path("header.csv"), path("out.csv"), path("header.csv") + ": no sensor samples"},
        {path("good.csv"), path("no_dir/out.csv"),
         "cannot create a file beside " + path("no_dir/out.csv") + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        try {
            replay_file(c.in, c.out, ReplayOptions{});
            ADD_FAILURE() << c.in;
        } catch (const ReplayError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(files(), (std::vector<std::string>{"good.csv", "header.csv"}));
}

TEST_F(ReplayFiles, InputIsNeverTheOutput) {
    const std::string log = "0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1,20,0,40\n";
    write("log.csv", log);
    fs::create_hard_link(path("log.csv"), path("hard.csv"));
    fs::create_symlink(path("log.csv"), path("soft.csv"));
    // The same file under its own name, a hard link, a symbolic link and a path with a dot:
    // comparing the path strings would miss the last three.
    for (const std::string out : {"log.csv", "hard.csv", "soft.csv", "./log.csv"}) {
        SCOPED_TRACE(out);
        try {
            replay_file(path("log.csv"), out[0] == '.' ? (dir_ / out).string() : path(out), ReplayOptions{});
            ADD_FAILURE() << "no error";
        } catch (const ReplayError& e) {
            EXPECT_NE(std::string(e.what()).find("are the same file"), std::string::npos) << e.what();
        }
        std::ifstream in(path("log.csv"));
        // Compares every byte, newlines included, because opening the input for writing would
        // already have emptied it.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), log);
    }
}

TEST_F(ReplayFiles, OutputNeverGoesThroughAnotherFile) {
    // A link or a user's own file where a fixed partial name would be: left
    // alone on success and on failure.
    const std::string log = "0,0,0,0,0,0,-1,20,0,40\n0.01,0,0,0,0,0,-1,20,0,40\n";
    write("log.csv", log);
    write("bad.csv", "0,0,0,0,0,0,-1,20,0,40\nx\n");
    write("mine.csv", "my own\n");
    // Opening this name for writing would follow the link and truncate mine.csv.
    fs::create_symlink(path("mine.csv"), path("out.csv.partial"));
    write("x.csv.partial", "my notes\n");
    replay_file(path("log.csv"), path("out.csv"), ReplayOptions{});
    EXPECT_EQ(lines(path("out.csv")).at(0), replay_header());
    EXPECT_THROW(replay_file(path("bad.csv"), path("x.csv"), ReplayOptions{}), ReplayError);
    EXPECT_EQ(lines(path("mine.csv")), std::vector<std::string>{"my own"});
    EXPECT_EQ(lines(path("x.csv.partial")), std::vector<std::string>{"my notes"});
    EXPECT_TRUE(fs::is_symlink(path("out.csv.partial")));
    EXPECT_EQ(files(), (std::vector<std::string>{"bad.csv", "log.csv", "mine.csv", "out.csv", "out.csv.partial",
                                                 "x.csv.partial"}));
}

TEST_F(ReplayFiles, ShippedRecordingReplays) {
    // 100 Hz, z up, gyroscope in deg/s, accelerometer in g; see its README.
    const std::string rec = RIG_RECORDING;
    std::ifstream in(rec);
    ASSERT_TRUE(in) << "no recording at " << rec;
    std::vector<std::vector<std::string>> rows;
    std::string text;
    std::getline(in, text);  // header
    // Blank lines are left out here because the row count is compared with the summary's, which
    // counts sensor rows.
    while (std::getline(in, text))
        if (!text.empty()) rows.push_back(split_fields(text));
    ASSERT_GT(rows.size(), 1000u);
    const double t0 = std::stod(rows.front()[0]), t1 = std::stod(rows.back()[0]);

    ReplayOptions options;
    options.gyro_signs = options.acc_signs = options.mag_signs = {1, -1, -1};
    const ReplaySummary s = replay_file(rec, path("out.csv"), options);
    EXPECT_EQ(s.rows, rows.size());
    // Holds only if the grid runs unbroken from the first row to the last, so it also checks that
    // no gap restarted it.
    EXPECT_EQ(s.samples, static_cast<std::size_t>(std::floor((t1 - t0) * 125.0)) + 1);
    const auto out = lines(path("out.csv"));
    ASSERT_EQ(out.size(), s.samples + 1);

    // The device rests level for its first seconds: the tracked tilt is the
    // gravity tilt of the first row in the library's axes (y and z flipped).
    const double ax = std::stod(rows[0][4]), ay = -std::stod(rows[0][5]), az = -std::stod(rows[0][6]);
    // A level device reads (0, 0, -1), giving atan2(0, 1) = 0 and asin(0) = 0. A reading of 0.1 g
    // on x would mean a pitch of about 5.7 degrees.
    const double roll = std::atan2(-ay, -az) * kRadToDeg, pitch = std::asin(ax) * kRadToDeg;
    // One check a second from 1 s to 7 s; the + 1 below skips the header line.
    for (std::size_t k = 125; k < 125 * 8; k += 125) {
        const auto f = split_fields(out[k + 1]);
        EXPECT_NEAR(std::stod(f[1]), roll, 1.0) << f[0];
        EXPECT_NEAR(std::stod(f[2]), pitch, 1.0) << f[0];
        // At rest the linear acceleration is about zero.
        EXPECT_NEAR(std::stod(f[5]), 0.0, 0.03) << f[0];
        EXPECT_NEAR(std::stod(f[7]), 0.0, 0.03) << f[0];
    }
}

}  // namespace
}  // namespace rig
