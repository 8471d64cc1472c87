// orvo_setup's estimates on simulated boards with known faults: signs,
// gyroscope bias and noise, accelerometer scale, hard and soft iron, field
// strength and dip, and the magnetometer's delay.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "linear_fit.h"
#include "motion_script.h"
#include "sensor_export.h"
#include "setup_estimate.h"
#include "sensor_model.h"
#include "setup_output.h"

namespace rig {
namespace {

struct Board {
    const char* name;
    double rate_hz;
    SensorFaults faults;
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

SensorFaults faults(Vec3 gyro_signs, Vec3 acc_signs, Vec3 mag_signs) {
    SensorFaults f;
    f.gyro_signs = gyro_signs;
    f.acc_signs = acc_signs;
    f.mag_signs = mag_signs;
    return f;
}

Board ideal() { return {"ideal", 125.0, {}}; }

// A board with z up, as the shipped recording: biased, noisy gyroscope,
// an accelerometer reading 3 % high, a hard-iron offset and a lagging
// magnetometer, logged at 100 rows a second.
Board z_up() {
    Board b{"z_up", 100.0, faults({1, -1, -1}, {1, -1, -1}, {1, -1, -1})};
    b.faults.gyro_bias_dps = {0.5, -0.3, 0.2};
    b.faults.gyro_noise_dps = 0.1;
    b.faults.acc_scale = {1.03, 1.03, 1.03};
    b.faults.hard_iron = {12.0, -8.0, 5.0};
    b.faults.mag_delay_s = 0.065;
    return b;
}

// The gyroscope's y axis wired the wrong way, an accelerometer with a scale
// per axis, soft iron, logged at 286 rows a second.
Board flipped_gyro_soft_iron() {
    Board b{"flipped_gyro_soft_iron", 286.0, faults({1, -1, 1}, {1, 1, 1}, {1, 1, 1})};
    b.faults.gyro_bias_dps = {-1.0, 0.0, 0.4};
    b.faults.gyro_noise_dps = 0.05;
    b.faults.acc_scale = {1.02, 0.97, 1.05};
    b.faults.soft_iron = Mat3{{{1.10, 0.05, -0.02}, {0.05, 0.92, 0.03}, {-0.02, 0.03, 1.01}}};
    b.faults.hard_iron = {-20.0, 3.0, 30.0};
    b.faults.mag_delay_s = 0.02;
    return b;
}

// A magnetometer turned a half turn about z against the other sensors.
Board turned_magnetometer() {
    Board b{"turned_magnetometer", 125.0, faults({1, 1, 1}, {1, 1, 1}, {-1, -1, 1})};
    b.faults.mag_delay_s = 0.12;
    return b;
}

SetupResult estimate(const Board& b, std::uint64_t seed = 7) {
    SensorConfig sensors;
    sensors.sample_rate_hz = b.rate_hz;
    sensors.faults = b.faults;
    std::stringstream log;
    export_log(*motion_by_name("setup"), sensors, seed, log);
    return estimate_setup(read_setup_log(log));
}

void expect_near3(const Vec3& got, const Vec3& want, double tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

void expect_signs(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
    EXPECT_EQ(got.z, want.z) << what;
}

class SimulatedBoard : public ::testing::TestWithParam<Board> {};

TEST_P(SimulatedBoard, EstimatesTheKnownFaults) {
    const Board& b = GetParam();
    const SensorFaults& f = b.faults;
    const SetupResult r = estimate(b);
    const SensorConfig ideal_sensors;

    // The signs that undo the board's: the same vectors, as signs are their own inverse.
    expect_signs(r.gyro_signs, f.gyro_signs, "gyroscope signs");
    expect_signs(r.acc_signs.signs, f.acc_signs, "accelerometer signs");
    expect_signs(r.mag_signs, f.mag_signs, "magnetometer signs");
    EXPECT_TRUE(r.gyro_signs_sure);
    EXPECT_TRUE(r.mag_signs_sure);

    // The rest is the first 5 s.
    EXPECT_NEAR(r.rest.start_s, 0.0, 0.3);
    EXPECT_NEAR(r.rest.end_s, 5.0, 0.3);
    expect_near3(r.gyro.zero_dps, f.gyro_bias_dps, 0.02, "gyroscope zero");
    expect_near3(r.gyro.noise_dps, {f.gyro_noise_dps, f.gyro_noise_dps, f.gyro_noise_dps},
                 0.1 * f.gyro_noise_dps + 1e-9, "gyroscope noise");
    // The zero level cancels the bias in the library's axes.
    const Vec3 body_bias = scale_axes(f.gyro_signs, f.gyro_bias_dps);
    expect_near3(r.gyro_zero_level, zero_level_for(body_bias, r.gyro.sensitivity), 0.02 * r.gyro.sensitivity / 1000,
                 "zero level");

    // Scale: the factor that undoes the board's.
    if (r.acc.per_axis)
        expect_near3(r.acc.scale, {1 / f.acc_scale.x, 1 / f.acc_scale.y, 1 / f.acc_scale.z}, 0.005, "acc scale");
    else
        EXPECT_NEAR(r.acc.scale.x, 1 / f.acc_scale.z, 0.005);

    ASSERT_TRUE(r.mag.hard_iron);
    expect_near3(r.mag.used().centre, f.hard_iron, 0.3, "hard iron");
    EXPECT_NEAR(r.field.dip_deg, ideal_sensors.inclination_deg, 0.5);
    // The fit keeps the determinant of the field's distortion: soft iron
    // times the board's matrix is the identity scaled by strength / 48.
    const double det = std::cbrt(determinant(f.soft_iron));
    EXPECT_NEAR(r.field.strength, ideal_sensors.field_strength * det, 0.01 * ideal_sensors.field_strength);
    ASSERT_TRUE(r.mag.soft_iron);
    const Mat3 product = r.mag.used().correction * f.soft_iron;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(product.m[i][j], i == j ? det : 0.0, 0.01) << "soft iron " << i << j;

    ASSERT_TRUE(r.mag_delay.ok);
    EXPECT_NEAR(r.mag_delay.delay_s, f.mag_delay_s, 0.005);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
}

INSTANTIATE_TEST_SUITE_P(Boards, SimulatedBoard,
                         ::testing::Values(ideal(), z_up(), flipped_gyro_soft_iron(), turned_magnetometer()),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

// The gyroscope's noise sets the sensitivity: its stillness band is four
// times the spread of the two-sample change the library sees.
TEST(SetupGyroscope, SensitivityFollowsTheNoise) {
    double previous = 0.0;
    for (double noise : {0.4, 0.1, 0.025}) {
        Board b = ideal();
        b.faults.gyro_noise_dps = noise;
        const SetupResult r = estimate(b);
        const double band = 1.5 * kOffsetUnitsPerConverterStep * 1000.0 / r.gyro.sensitivity;
        // White noise at the log's 125 rows a second: the change over two
        // samples spreads by sqrt(2) times the noise.
        EXPECT_NEAR(band, kStillnessBandSigmas * std::sqrt(2.0) * noise, 0.08 * band) << noise;
        EXPECT_GT(r.gyro.sensitivity, previous);
        previous = r.gyro.sensitivity;
    }
}

// A head that only turns about the vertical cannot show the gyroscope's
// signs or a hard-iron sphere: the estimate says so instead of guessing.
TEST(SetupLimits, YawOnlyTurningIsReportedNotGuessed) {
    const MotionScript yaw("yaw", {key_deg(0, 0, 0, 0), key_deg(4, 0, 0, 0), key_deg(6, 90, 0, 0),
                                   key_deg(8, -90, 0, 0), key_deg(10, 45, 0, 0), key_deg(14, 45, 0, 0)});
    SensorConfig sensors;
    sensors.faults.gyro_signs = {1, -1, 1};  // would need the turn of gravity to see
    std::stringstream log;
    export_log(yaw, sensors, 3, log);
    const SetupResult r = estimate_setup(read_setup_log(log));
    EXPECT_FALSE(r.gyro_signs_sure);
    expect_signs(r.gyro_signs, r.acc_signs.signs, "fallback");
    EXPECT_FALSE(r.mag.hard_iron);
    EXPECT_FALSE(r.mag.soft_iron);
    EXPECT_FALSE(r.warnings.empty());
}

TEST(SetupLimits, RefusesLogsWithoutRest) {
    const MotionScript moving("moving", {key_deg(0, 0, 0, 0), key_deg(3, 90, 30, 0), key_deg(6, 0, -30, 20),
                                         key_deg(9, 180, 10, -20), key_deg(12, 0, 0, 0)});
    // Motion at every moment: two blended moves back to back never stop for 1 s.
    SensorConfig sensors;
    sensors.faults.gyro_noise_dps = 0.1;
    std::stringstream log;
    export_log(moving, sensors, 3, log);
    EXPECT_THROW(estimate_setup(read_setup_log(log)), std::runtime_error);
    std::istringstream short_log("t,gx,gy,gz,ax,ay,az,mx,my,mz\n0,0,0,0,0,0,-1,20,0,40\n");
    EXPECT_THROW(estimate_setup(read_setup_log(short_log)), std::runtime_error);
    std::istringstream backwards("0,0,0,0,0,0,-1,20,0,40\n0,0,0,0,0,0,-1,20,0,40\n");
    EXPECT_THROW(read_setup_log(backwards), CsvError);
}

// The printed options and the settings file carry the same values, the
// file each under what it was measured from.
TEST(SetupOutput, OptionsAndSettingsFileAgree) {
    const SetupResult r = estimate(z_up());
    const std::string options = format_settings(r, orvocall::Filter::orvomath, SettingsStyle::command_line);
    const std::string file = format_settings(r, orvocall::Filter::orvomath, SettingsStyle::settings_file);
    EXPECT_NE(options.find("--signs 1,-1,-1\n"), std::string::npos) << options;
    EXPECT_NE(file.find("signs = 1,-1,-1\n"), std::string::npos) << file;
    EXPECT_NE(options.find("--mag-delay 0.06"), std::string::npos) << options;
    EXPECT_NE(file.find("mag_delay = 0.06"), std::string::npos) << file;
    std::istringstream o(options), s(file);
    std::string a, b;
    int lines = 0;
    while (std::getline(o, a) && std::getline(s, b)) {
        // Each setting under a comment of what it was measured from.
        ASSERT_TRUE(b.size() > 2 && b.compare(0, 2, "; ") == 0 && std::getline(s, b)) << b;
        ++lines;
        EXPECT_EQ(a.substr(a.find(' ') + 1), b.substr(b.find(" = ") + 3)) << a << " / " << b;
    }
    EXPECT_GE(lines, 6);
    EXPECT_TRUE(std::getline(o, a).eof() && std::getline(s, b).eof()) << "the two lists differ in length";
}

// Why no soft iron was fitted: too few directions, or no ellipsoid through
// enough of them; the figures never contradict the reason.
TEST(SetupOutput, SoftIronReasonAgreesWithTheCoverage) {
    SetupResult r = estimate(z_up());
    ASSERT_TRUE(r.mag.hard_iron);
    r.mag.soft_iron = false;
    for (const double coverage : {0.11, 0.1199, 0.12, 0.132}) {
        r.mag.coverage = coverage;
        const std::string text = format_report(r, orvocall::Filter::orvoahrs);
        const bool below = text.find("below 0.12") != std::string::npos;
        EXPECT_EQ(below, coverage < kMinSoftIronCoverage) << text;
        EXPECT_NE(text.find("no soft iron"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace rig

namespace rig {
namespace {

std::vector<double> numbers_after(const std::string& text, const std::string& option) {
    const std::size_t at = text.find(option + " ");
    EXPECT_NE(at, std::string::npos) << option;
    std::vector<double> v;
    if (at == std::string::npos) return v;
    const std::string line = text.substr(at + option.size() + 1, text.find('\n', at) - at - option.size() - 1);
    for (const std::string& f : split_fields(line)) v.push_back(std::stod(f));
    return v;
}

// The printed hard and soft iron, applied to the signed readings as the
// caller sees them, give back the field in the library's axes.
TEST(SetupOutput, IronCorrectionIsInTheLibraryAxes) {
    Board b = turned_magnetometer();
    b.faults.soft_iron = Mat3{{{1.08, -0.04, 0.02}, {-0.04, 0.95, 0.0}, {0.02, 0.0, 1.0}}};
    b.faults.hard_iron = {15.0, -6.0, 9.0};
    const std::string text = format_settings(estimate(b), orvocall::Filter::orvoahrs, SettingsStyle::command_line);
    const std::vector<double> h = numbers_after(text, "--mag-hard-iron"), w = numbers_after(text, "--mag-soft-iron");
    ASSERT_EQ(h.size(), 3u);
    ASSERT_EQ(w.size(), 9u);
    Mat3 soft;
    for (int i = 0; i < 9; ++i) soft.m[i / 3][i % 3] = w[static_cast<std::size_t>(i)];
    const double det = std::cbrt(determinant(b.faults.soft_iron));
    const Vec3& s = b.faults.mag_signs;  // the signs the settings name, too
    for (const Vec3& body : {Vec3{48, 0, 0}, Vec3{0, -48, 0}, Vec3{20, 20, 40}}) {
        const Vec3 raw = faulty_mag(b.faults, body);
        const Vec3 corrected = soft * (scale_axes(s, raw) - Vec3{h[0], h[1], h[2]});
        EXPECT_NEAR(norm(corrected - det * body), 0.0, 0.5) << body.x << "," << body.y << "," << body.z;
    }
}

}  // namespace
}  // namespace rig
