// The example settings file that ships beside the library shows every
// setting at its default, as its opening comment says, with CRLF line ends.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

// Read over settings that differ from the defaults in every field, the file
// gives the defaults back: it shows every setting, each at its default.
TEST(ShippedSettings, ShowsEverySettingAtItsDefault) {
    diy::Settings s;
    std::strcpy(s.port, "COM200");
    s.baud = 9600;
    for (int i = 0; i < 3; ++i) {
        s.gyro_signs[i] = s.acc_signs[i] = s.mag_signs[i] = -7;
        s.gyro_sensitivity[i] = 123;
        s.gyro_zero_level[i] = 3.5;
    }
    s.mode_code = 222;
    s.calc_options = 3;
    const std::string text = ShippedFile();
    char error[256] = "";
    ASSERT_TRUE(diy::ParseSettings(text.data(), text.size(), s, error, sizeof error)) << error;

    const diy::Settings d;
    EXPECT_STREQ(s.port, d.port);
    EXPECT_EQ(s.baud, d.baud);
    ExpectSameTriple("gyro_signs", s.gyro_signs, d.gyro_signs);
    ExpectSameTriple("acc_signs", s.acc_signs, d.acc_signs);
    ExpectSameTriple("mag_signs", s.mag_signs, d.mag_signs);
    EXPECT_EQ(s.mode_code, d.mode_code);
    EXPECT_EQ(s.calc_options, d.calc_options);
    ExpectSameTriple("gyro_sensitivity", s.gyro_sensitivity, d.gyro_sensitivity);
    ExpectSameTriple("gyro_zero_level", s.gyro_zero_level, d.gyro_zero_level);
}

}  // namespace
