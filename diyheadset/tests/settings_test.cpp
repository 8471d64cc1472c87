/*
 * Checks the settings parser on texts held in memory, with no file or serial port involved.
 * Accepted texts go through Parse into a fresh or reused Settings, whose fields are then compared
 * with exact values. Rejected texts are mostly rows of one table, each paired with the start of
 * the message it must produce, so that the line number and the setting's name are checked along
 * with the refusal. The remaining tests cover encodings, defaults, precedence between keys and the
 * limit on line length.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The text is passed with its length, so zero bytes inside it reach the parser instead of ending
// the text early; the UTF-16 test depends on this.
bool Parse(const std::string& text, diy::Settings& s, std::string* error = nullptr) {
    char message[256];
    const bool ok = diy::ParseSettings(text.data(), text.size(), s, message, sizeof message);
    if (error != nullptr) *error = message;
    return ok;
}

// Compares exactly, without a tolerance: a value read from text has to be the same double as the
// literal in the test.
void ExpectTriple(const double* v, double x, double y, double z) {
    EXPECT_EQ(v[0], x);
    EXPECT_EQ(v[1], y);
    EXPECT_EQ(v[2], z);
}

TEST(Settings, FullFileWithCommentsSectionsAndCrLf) {
    diy::Settings s;
    ASSERT_TRUE(
        Parse("; comment\r\n[serial]\r\n  port = com12 # trailing\r\nbaud=9600\r\n\r\n"
              "signs = 1,-1,-1\r\nmag_signs = -1, 1, -1\r\nmode_code = 223\r\ncalc_options = 7\r\n"
              "gyro_sensitivity = 4.5, 5, 5.5\r\ngyro_zero_level = 1.98\r\n",
              s));
    // The file says com12, so this also covers the change to upper case.
    EXPECT_STREQ(s.port, "COM12");
    EXPECT_EQ(s.baud, 9600u);
    // One "signs" line sets all three sensors, and the later mag_signs line replaces it for the
    // magnetometer alone.
    ExpectTriple(s.gyro_signs, 1, -1, -1);
    ExpectTriple(s.acc_signs, 1, -1, -1);
    ExpectTriple(s.mag_signs, -1, 1, -1);
    EXPECT_EQ(s.caller.mode_code, 223);
    EXPECT_EQ(s.caller.calc_options, 7u);
    ExpectTriple(s.caller.gyro_sensitivity.data(), 4.5, 5, 5.5);
    // The file gives a single number here, which must be spread over all three axes;
    // gyro_sensitivity above shows the form with three.
    ExpectTriple(s.caller.gyro_zero_level.data(), 1.98, 1.98, 1.98);
}

// If the three mark bytes stayed in the text, they would become part of the first key, and "port"
// would no longer be recognised.
TEST(Settings, Utf8ByteOrderMarkIsSkipped) {
    diy::Settings s;
    ASSERT_TRUE(Parse("\xEF\xBB\xBFport = COM4\n", s));
    EXPECT_STREQ(s.port, "COM4");
}

TEST(Settings, EmptyFileKeepsDefaults) {
    diy::Settings s;
    ASSERT_TRUE(Parse("", s));
    const diy::Settings d;
    EXPECT_STREQ(s.port, d.port);
    EXPECT_EQ(s.baud, 115200u);
    // The caller's defaults for real sensors, as orvo_stream's.
    const orvocall::CallerConfig real = orvocall::real_sensor_defaults();
    // Some defaults are written out as numbers because a comparison with a default object alone
    // would still pass after a default had changed.
    EXPECT_EQ(s.caller.mode_code, 1023);
    EXPECT_EQ(s.caller.calc_options, real.calc_options);
    EXPECT_EQ(s.caller.comp_gain, real.comp_gain);
    ExpectTriple(s.caller.gyro_sensitivity.data(), 50, 50, 50);
    ExpectTriple(s.caller.gyro_zero_level.data(), 2, 2, 2);
    EXPECT_EQ(s.caller.conditioning.acc_gate_g, real.conditioning.acc_gate_g);
    EXPECT_EQ(s.caller.filter, orvocall::Filter::orvoahrs);
    EXPECT_EQ(s.caller.filter, real.filter);
}

// UTF-16 without a byte order mark: every other byte of the text is zero.
TEST(Settings, Utf16WithoutByteOrderMarkIsNamed) {
    const std::string narrow = "port = COM4\r\n";
    std::string wide;
    // Puts a zero after each character, low byte first: the 13 characters become 26 bytes
    // beginning 'p', 0, 'o', 0.
    for (char c : narrow) wide += std::string(1, c) + '\0';
    diy::Settings s;
    std::string error;
    EXPECT_FALSE(Parse(wide, s, &error));
    EXPECT_EQ(error, "the file is UTF-16 text; save it as ANSI or UTF-8");
}

// The per-sensor signs win over "signs" whatever the order of the lines.
TEST(Settings, PerSensorSignsOverrideSignsInAnyOrder) {
    diy::Settings s;
    // acc_signs comes first on purpose: a parser that simply applied lines in order would let the
    // later "signs" overwrite it.
    ASSERT_TRUE(Parse("acc_signs = -1,-1,1\nsigns = 1,-1,-1\n", s));
    ExpectTriple(s.gyro_signs, 1, -1, -1);
    ExpectTriple(s.acc_signs, -1, -1, 1);
    ExpectTriple(s.mag_signs, 1, -1, -1);
}

// Because the message is matched as a prefix, a row may stop after the setting's name where the
// rest of the wording doesn't matter.
struct BadCase {
    const char* text;
    const char* message;  // expected start of the error
};

// GoogleTest finds this by argument lookup and uses it to show a row by its expected message;
// otherwise it would print the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << '"' << c.message << '"'; }

class SettingsErrors : public testing::TestWithParam<BadCase> {};

TEST_P(SettingsErrors, NameLineAndSetting) {
    diy::Settings s;
    std::string error;
    EXPECT_FALSE(Parse(GetParam().text, s, &error));
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the error begins with the expected text.
    EXPECT_EQ(error.rfind(GetParam().message, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsErrors,
    testing::Values(BadCase{"\xFF\xFE"
                            "p",
                            "the file is UTF-16 text"},
                    BadCase{"port = COM0\n", "line 1: port: expected COM1 to COM256, got 'COM0'"},
                    BadCase{"\nport = COM257\n", "line 2: port:"}, BadCase{"port = LPT1\n", "line 1: port:"},
                    BadCase{"port = COM3x\n", "line 1: port:"},
                    BadCase{"baud = 299\n", "line 1: baud: expected a whole number from 300 to 4000000"},
                    BadCase{"baud = 4000001\n", "line 1: baud:"}, BadCase{"baud = 115200.5\n", "line 1: baud:"},
                    BadCase{"baud = 99999999999999999999\n", "line 1: baud:"},
                    BadCase{"signs = 1,-1\n", "line 1: signs: expected three signs"},
                    BadCase{"gyro_signs = 1,0.5,1\n", "line 1: gyro_signs:"},
                    BadCase{"mode_code = 512\n", "line 1: mode_code: expected 222, 223, 511 or 1023"},
                    BadCase{"calc_options = 16\n", "line 1: calc_options:"},
                    BadCase{"calc_options = -1\n", "line 1: calc_options:"},
                    BadCase{"gyro_sensitivity = 0\n", "line 1: gyro_sensitivity:"},
                    BadCase{"gyro_sensitivity = 5,5\n", "line 1: gyro_sensitivity:"},
                    BadCase{"gyro_sensitivity = nan\n", "line 1: gyro_sensitivity:"},
                    BadCase{"gyro_zero_level = 2,2,4.5\n", "line 1: gyro_zero_level:"},
                    BadCase{"prot = COM1\n", "line 1: unknown setting 'prot'"},
                    BadCase{"port COM1\n", "line 1: expected key = value"}, BadCase{"baud =\n", "line 1: baud:"},
                    // Each setting once, whichever of its names.
                    BadCase{"gain = 0.1\n; x\ngain = 0.2\n", "line 3: gain: set again (first on line 1)"},
                    BadCase{"comp_gain = 0.1\n[s]\ngain = 0.1\n", "line 3: gain: set again (first on line 1)"},
                    BadCase{"port = COM2\nport = COM3\n", "line 2: port: set again (first on line 1)"},
                    BadCase{"gyro-sensitivity = 5\ngyro_sensitivity = 6\n", "line 2: gyro_sensitivity: set again"},
                    // Too small for a double: not read as 0.
                    BadCase{"gain = 1e-400\n", "line 1: gain: expected a number from 0 to 1, got '1e-400'"},
                    // A broken section line is no section.
                    BadCase{"[gain = 0.9\n", "line 1: expected a section [name] or key = value"},
                    BadCase{"[serial\n", "line 1: expected a section [name] or key = value"}));

// A comment is a comment at any length; the setting before one is limited.
TEST(Settings, LongCommentsAreCommentsAndOverlongSettingsAnError) {
    diy::Settings s;
    std::string error;
    // 300 characters is more than the 255 allowed for a setting, so these lines pass only if the
    // comment is left out of the count.
    const std::string comment(300, 'x');
    EXPECT_TRUE(Parse("; " + comment + "\n# " + comment + "\ngain = 0.3 ; " + comment + "\n", s, &error)) << error;
    EXPECT_EQ(s.caller.comp_gain, 0.3);
    // The final x makes the setting 312 characters long. Without it, as in the COM4 case below,
    // the trailing spaces don't count and the line is accepted.
    EXPECT_FALSE(Parse("port = COM1" + std::string(300, ' ') + "x\n", s, &error));
    EXPECT_EQ(error, "line 1: longer than 255 characters");
    EXPECT_TRUE(Parse("port = COM4" + std::string(300, ' ') + "\n", s, &error)) << error;
    EXPECT_STREQ(s.port, "COM4");
}

}  // namespace
