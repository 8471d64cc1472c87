// Every setting of the caller core's table reaches the same field the same
// way from orvo_replay's command line and from the headset's settings
// file, and both refuse the same values out of its range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "caller_settings.h"
#include "cli_options.h"
#include "log_input_options.h"
#include "settings.h"

namespace {

using orvocall::CallerConfig;
using orvocall::SettingKind;
using orvocall::SettingSpec;

bool FromCommandLine(const std::string& option, const std::string& value, CallerConfig& out) {
    std::vector<std::string> words = {"prog", option, value};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    rig::ArgList args(static_cast<int>(argv.size()), argv.data());
    rig::LogInputOptions o(orvocall::real_sensor_defaults());
    try {
        const std::string opt = args.take_option();
        if (!o.take(opt, args)) return false;
        o.finish();
    } catch (const rig::UsageError&) {
        return false;
    }
    out = o.options.caller;
    return true;
}

bool FromSettingsFile(const std::string& key, const std::string& value, CallerConfig& out) {
    diy::Settings s;
    const std::string text = key + " = " + value + "\n";
    char error[256];
    if (!diy::ParseSettings(text.data(), text.size(), s, error, sizeof error)) return false;
    out = s.caller;
    return true;
}

void ExpectSame(const CallerConfig& a, const CallerConfig& b, const char* name) {
    EXPECT_EQ(a.mode_code, b.mode_code) << name;
    EXPECT_EQ(a.calc_options, b.calc_options) << name;
    EXPECT_EQ(a.comp_gain, b.comp_gain) << name;
    EXPECT_EQ(a.rate_tolerance_deg, b.rate_tolerance_deg) << name;
    EXPECT_EQ(a.mag_inclination_deg, b.mag_inclination_deg) << name;
    EXPECT_EQ(a.gyro_deadband, b.gyro_deadband) << name;
    EXPECT_EQ(a.gyro_sensitivity, b.gyro_sensitivity) << name;
    EXPECT_EQ(a.gyro_zero_level, b.gyro_zero_level) << name;
    EXPECT_EQ(a.align_samples, b.align_samples) << name;
    EXPECT_EQ(a.timing, b.timing) << name;
    const orvocall::Conditioning &x = a.conditioning, &y = b.conditioning;
    EXPECT_EQ(x.acc_gate_g, y.acc_gate_g) << name;
    EXPECT_EQ(x.acc_angle_gate_deg, y.acc_angle_gate_deg) << name;
    EXPECT_EQ(x.acc_time_s, y.acc_time_s) << name;
    EXPECT_EQ(x.mag_time_s, y.mag_time_s) << name;
    EXPECT_EQ(x.mag_rate_gate_dps, y.mag_rate_gate_dps) << name;
    EXPECT_EQ(x.mag_norm_gate, y.mag_norm_gate) << name;
    EXPECT_EQ(x.mag_dip_gate_deg, y.mag_dip_gate_deg) << name;
    EXPECT_EQ(x.mag_delay_s, y.mag_delay_s) << name;
    EXPECT_EQ(x.mag_hard_iron.x, y.mag_hard_iron.x) << name;
    EXPECT_EQ(x.mag_hard_iron.z, y.mag_hard_iron.z) << name;
    EXPECT_EQ(std::memcmp(x.mag_soft_iron, y.mag_soft_iron, sizeof x.mag_soft_iron), 0) << name;
}

// A value inside the range and one just outside it, as text.
std::string Repeat(const std::string& v, int n) {
    std::string s = v;
    for (int i = 1; i < n; ++i) s += "," + v;
    return s;
}

int Count(SettingKind kind) { return kind == SettingKind::vector3 ? 3 : kind == SettingKind::matrix9 ? 9 : 1; }

TEST(SettingsTable, SameNamesAndRangesOnTheCommandLineAndInTheFile) {
    // Both start from the defaults for real sensors.
    const CallerConfig defaults = orvocall::real_sensor_defaults();
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const SettingSpec& spec = orvocall::kCallerSettings[i];
        std::string inside, outside;
        if (std::string(spec.name) == "filter") {
            // One estimator so far: the setting is there, its only value the default.
            CallerConfig c;
            ASSERT_TRUE(FromCommandLine("--filter", "orvomath", c));
            ASSERT_TRUE(FromSettingsFile("filter", "orvomath", c));
            EXPECT_FALSE(FromCommandLine("--filter", "kalman", c));
            EXPECT_FALSE(FromSettingsFile("filter", "kalman", c));
            continue;
        }
        if (spec.kind == SettingKind::choice) {
            inside = "scale";
            outside = "sideways";
        } else if (std::string(spec.name) == "mode") {
            inside = "511";
            outside = "512";
        } else {
            const double mid = spec.kind == SettingKind::whole ? std::floor(0.5 * (spec.min + spec.max))
                                                               : 0.5 * (spec.min + spec.max) + 0.25;
            char text[64];
            std::snprintf(text, sizeof text, "%.17g", mid);
            inside = Repeat(text, Count(spec.kind));
            std::snprintf(text, sizeof text, "%.17g", spec.max + 1.0);
            outside = Repeat(text, Count(spec.kind));
        }
        std::string option = std::string("--") + spec.name;
        for (char& c : option)
            if (c == '_') c = '-';
        CallerConfig from_cli, from_file;
        ASSERT_TRUE(FromCommandLine(option, inside, from_cli)) << option << ' ' << inside;
        ASSERT_TRUE(FromSettingsFile(spec.name, inside, from_file)) << spec.name << ' ' << inside;
        ExpectSame(from_cli, from_file, spec.name);
        // The value reached the setting: it differs from the default.
        CallerConfig d = defaults;
        EXPECT_NE(std::memcmp(&d, &from_cli, sizeof d), 0) << spec.name;
        if (spec.alias != nullptr) {
            CallerConfig by_alias;
            ASSERT_TRUE(FromSettingsFile(spec.alias, inside, by_alias)) << spec.alias;
            ExpectSame(by_alias, from_file, spec.alias);
        }
        EXPECT_FALSE(FromCommandLine(option, outside, from_cli)) << option << ' ' << outside;
        EXPECT_FALSE(FromSettingsFile(spec.name, outside, from_file)) << spec.name << ' ' << outside;
    }
}

}  // namespace
