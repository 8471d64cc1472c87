// The example settings file that ships beside the library shows every
// setting at its default, as its opening comment says, with CRLF line ends.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "caller_settings.h"
#include "orvoahrs.h"
#include "settings.h"

namespace {

std::string ShippedFile() {
    std::ifstream in(DIY_SHIPPED_SETTINGS, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << DIY_SHIPPED_SETTINGS;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectSameTriple(const char* name, const double* got, const double* want) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], want[i]) << name << "[" << i << "]";
}

TEST(ShippedSettings, EveryLineEndsInCrLf) {
    const std::string text = ShippedFile();
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n');
    size_t line = 1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') continue;
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "line " << line << " ends in a bare LF";
        ++line;
    }
}

// Read over settings that differ from the defaults (the caller's exact
// defaults, and other ports and signs), the file gives the defaults back: it
// shows every setting that differs, each at its default.
TEST(ShippedSettings, ShowsEverySettingAtItsDefault) {
    diy::Settings s;
    std::strcpy(s.port, "COM200");
    s.baud = 9600;
    for (int i = 0; i < 3; ++i) s.gyro_signs[i] = s.acc_signs[i] = s.mag_signs[i] = -7;
    s.caller = orvocall::CallerConfig{};
    s.caller.mode_code = 222;
    s.caller.calc_options = 3;
    s.caller.gyro_zero_level = {3.5, 3.5, 3.5};
    s.caller.ahrs.use_mag = false;
    // Every estimator parameter off its default (twice it).
    for (int i = 0; orvoahrs_param_name(i) != nullptr; ++i) {
        double* field = orvoahrs_param_field(&s.caller.ahrs.params, orvoahrs_param_name(i));
        *field = *field * 2.0 + 1.0;
    }
    const std::string text = ShippedFile();
    char error[256] = "";
    ASSERT_TRUE(diy::ParseSettings(text.data(), text.size(), s, error, sizeof error)) << error;

    const diy::Settings d;
    EXPECT_STREQ(s.port, d.port);
    EXPECT_EQ(s.baud, d.baud);
    ExpectSameTriple("gyro_signs", s.gyro_signs, d.gyro_signs);
    ExpectSameTriple("acc_signs", s.acc_signs, d.acc_signs);
    ExpectSameTriple("mag_signs", s.mag_signs, d.mag_signs);
    EXPECT_EQ(s.caller.mode_code, d.caller.mode_code);
    EXPECT_EQ(s.caller.calc_options, d.caller.calc_options);
    EXPECT_EQ(s.caller.comp_gain, d.caller.comp_gain);
    ExpectSameTriple("gyro_sensitivity", s.caller.gyro_sensitivity.data(), d.caller.gyro_sensitivity.data());
    ExpectSameTriple("gyro_zero_level", s.caller.gyro_zero_level.data(), d.caller.gyro_zero_level.data());
    EXPECT_EQ(s.caller.conditioning.acc_gate_g, d.caller.conditioning.acc_gate_g);
    EXPECT_EQ(s.caller.conditioning.acc_angle_gate_deg, d.caller.conditioning.acc_angle_gate_deg);
    EXPECT_EQ(s.caller.conditioning.acc_time_s, d.caller.conditioning.acc_time_s);
    EXPECT_EQ(s.caller.conditioning.mag_rate_gate_dps, d.caller.conditioning.mag_rate_gate_dps);
    EXPECT_EQ(s.caller.filter, d.caller.filter);
    EXPECT_EQ(s.caller.ahrs.use_mag, d.caller.ahrs.use_mag);
    OrvoAhrsParams got = s.caller.ahrs.params, want = d.caller.ahrs.params;
    for (int i = 0; orvoahrs_param_name(i) != nullptr; ++i) {
        const char* name = orvoahrs_param_name(i);
        EXPECT_EQ(*orvoahrs_param_field(&got, name), *orvoahrs_param_field(&want, name)) << name;
    }
}

// A key line ("name = value") for every setting of the caller's table, so
// that a new setting reaches the example file (and, through its check, the
// README's table).
TEST(ShippedSettings, NamesEverySettingOfTheCallersTable) {
    const std::string text = ShippedFile();
    for (std::size_t i = 0; i < orvocall::kCallerSettingCount; ++i) {
        const std::string key = std::string("\n") + orvocall::kCallerSettings[i].name + " = ";
        EXPECT_NE(text.find(key), std::string::npos) << "no line for " << orvocall::kCallerSettings[i].name;
    }
}

}  // namespace
