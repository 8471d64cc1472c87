// The board's line: exact text for chosen counts, and the numbers both
// trackers read from it against the counts converted by the data sheets'
// scales in double arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "csv_io.h"
#include "orvo_sensor_line.h"
#include "sensor_line.h"

namespace {

struct LineCase {
    const char* what;
    orvo_raw_sample raw;
    const char* line;
};

const LineCase kCases[] = {
    // The documented example (docs/diy-board.md): flat at rest, nearly still, a northern field.
    {"flat at rest",
     {12345678u, {10, -20, 5}, {0, 0, 8192}, {100, -200, 300}, {176, 176, 176}},
     "12.345678,0.153,0.305,-0.076,0.0000,0.0000,-1.0000,-35.63,-17.81,53.44\r\n"},
    {"smallest steps and halves away from zero",
     {1u, {-1, 1, 0}, {-1, 1, -1}, {1, -1, 3}, {0, 0, 0}},
     "0.000001,-0.015,-0.015,0.000,-0.0001,-0.0001,0.0001,-0.08,-0.08,0.23\r\n"},
    {"lowest counts, extreme adjustments",
     {0u, {-32768, -32768, -32768}, {-32768, -32768, -32768}, {-32768, -32768, -32768}, {0, 255, 128}},
     "0.000000,-500.275,500.275,500.275,-4.0000,4.0000,4.0000,-7353.60,2457.60,-4915.20\r\n"},
    {"highest counts after 30 days",
     {2592000000000ull, {32767, 32767, 32767}, {32767, 32767, 32767}, {32767, 32767, 32767}, {255, 255, 255}},
     "2592000.000000,500.260,-500.260,-500.260,3.9999,-3.9999,-3.9999,7353.38,-7353.38,7353.38\r\n"},
};

TEST(BoardLine, ExactText) {
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.what);
        char out[ORVO_LINE_MAX];
        std::memset(out, 'x', sizeof out);
        const size_t n = orvo_format_line(&c.raw, out);
        EXPECT_EQ(std::string(out), c.line);
        EXPECT_EQ(n, std::strlen(c.line));
        EXPECT_LT(n, sizeof out);
    }
}

TEST(BoardLine, DocumentedExampleIsTheFormattersLine) {
    std::ifstream in(BOARD_README);
    ASSERT_TRUE(in) << BOARD_README;
    std::stringstream text;
    text << in.rdbuf();
    char out[ORVO_LINE_MAX];
    orvo_format_line(&kCases[0].raw, out);
    std::string line(out);
    line.erase(line.find('\r'));
    EXPECT_NE(text.str().find("```\n" + line + "\n```"), std::string::npos) << line;
}

// What a reading means in the library's axes, from the data sheets.
void expected_values(const orvo_raw_sample& s, double v[10]) {
    const double lib[3] = {1.0, -1.0, -1.0};  // chip z up -> z down
    v[0] = static_cast<double>(s.time_us) / 1e6;
    double mag_mpu[3];
    double mag_ak[3];
    for (int i = 0; i < 3; ++i) mag_ak[i] = s.mag[i] * 0.15 * ((s.mag_asa[i] - 128) * 0.5 / 128.0 + 1.0);
    mag_mpu[0] = mag_ak[1];
    mag_mpu[1] = mag_ak[0];
    mag_mpu[2] = -mag_ak[2];
    for (int i = 0; i < 3; ++i) {
        v[1 + i] = lib[i] * s.gyro[i] / 65.5;
        v[4 + i] = lib[i] * s.acc[i] / 8192.0;
        v[7 + i] = lib[i] * mag_mpu[i];
    }
}

TEST(BoardLine, BothTrackersReadTheReading) {
    // Half a printed step per field, plus rounding of the parse.
    const double step[10] = {5e-7, 5e-4, 5e-4, 5e-4, 5e-5, 5e-5, 5e-5, 5e-3, 5e-3, 5e-3};
    for (const LineCase& c : kCases) {
        SCOPED_TRACE(c.what);
        char out[ORVO_LINE_MAX];
        orvo_format_line(&c.raw, out);
        double want[10];
        expected_values(c.raw, want);

        // The do-it-yourself headset library, fed line by line without the line end.
        std::string text(out);
        text.erase(text.find('\n'));
        diy::SensorReading r;
        ASSERT_EQ(diy::ParseSensorLine(text.c_str(), r), diy::LineKind::reading);
        ASSERT_TRUE(r.has_time);
        const double diy_got[10] = {r.time_s,   r.gyro_dps[0], r.gyro_dps[1], r.gyro_dps[2], r.acc_g[0],
                                    r.acc_g[1], r.acc_g[2],    r.mag[0],      r.mag[1],      r.mag[2]};

        // orvo_stream and orvo_replay (the CR goes with the line splitter).
        text.erase(text.find('\r'));
        rig::LogRow row;
        ASSERT_EQ(rig::parse_log_line(text, 1, rig::LogFormat{}, true, row), rig::LineKind::row);
        const double rig_got[10] = {row.time,    row.gyro_dps.x, row.gyro_dps.y, row.gyro_dps.z, row.acc_g.x,
                                    row.acc_g.y, row.acc_g.z,    row.mag.x,      row.mag.y,      row.mag.z};
        for (int i = 0; i < 10; ++i) {
            EXPECT_NEAR(diy_got[i], want[i], step[i] * 1.0001) << "field " << i;
            EXPECT_EQ(rig_got[i], diy_got[i]) << "field " << i;
        }
    }
}

TEST(BoardLine, FixedPoint) {
    const struct {
        long long v;
        int decimals;
        const char* text;
    } cases[] = {{0, 3, "0.000"},    {-5, 3, "-0.005"}, {1234, 2, "12.34"},
                 {-100, 2, "-1.00"}, {7, 0, "7"},       {-9223372036854775807LL, 6, "-9223372036854.775807"}};
    for (const auto& c : cases) {
        char buf[32];
        *orvo_put_fixed(buf, c.v, c.decimals) = '\0';
        EXPECT_STREQ(buf, c.text);
    }
}

}  // namespace
