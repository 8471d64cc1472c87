/*
 * Checks the two steps that turn serial input into readings: LineAssembler cuts arbitrary pieces
 * of text into lines, and ParseSensorLine sorts a line into reading, blank or malformed and fills
 * in the values. The parser is tested on whole strings. The assembler is tested through Lines,
 * which feeds it pieces as separate reads would deliver them, after a Restart that makes it drop
 * the first, possibly cut, line.
 */
#include "line_assembler.h"
#include "sensor_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SensorLine, NineFieldsWithoutTime) {
    diy::SensorReading r;
    // One line mixes the accepted forms: an integer, an exponent, blanks around a field and a
    // trailing carriage return. Exact comparison works because the parsed text and the literals
    // round to the same doubles.
    ASSERT_EQ(diy::ParseSensorLine("1.5,-2,3e1, 0.01,-0.02,0.99 ,15.3,0.4,-41\r", r), diy::LineKind::reading);
    EXPECT_FALSE(r.has_time);
    EXPECT_EQ(r.gyro_dps[0], 1.5);
    EXPECT_EQ(r.gyro_dps[2], 30.0);
    EXPECT_EQ(r.acc_g[1], -0.02);
    EXPECT_EQ(r.acc_g[2], 0.99);
    EXPECT_EQ(r.mag[0], 15.3);
    EXPECT_EQ(r.mag[2], -41.0);
}

TEST(SensorLine, TenFieldsLeadWithTime) {
    // With ten fields the first is the time and the sensor values move up by one place, so the
    // checks cover the first gyroscope field and the last of the other two sensors.
    diy::SensorReading r;
    ASSERT_EQ(diy::ParseSensorLine("0.010078907,0.01654156,-0.3308571,0.04700107,0.001496836,-0.01803474,"
                                   "0.9990417,15.30666,-0.3084283,-41.06782",
                                   r),
              diy::LineKind::reading);
    EXPECT_TRUE(r.has_time);
    EXPECT_EQ(r.time_s, 0.010078907);
    EXPECT_EQ(r.gyro_dps[0], 0.01654156);
    EXPECT_EQ(r.acc_g[2], 0.9990417);
    EXPECT_EQ(r.mag[2], -41.06782);
}

struct LineCase {
    const char* line;
    diy::LineKind kind;
};

// Prints the expected kind as a number; the line itself is added to the failure message by the
// test.
void PrintTo(const LineCase& c, std::ostream* os) { *os << static_cast<int>(c.kind); }

class SensorLineKinds : public testing::TestWithParam<LineCase> {};

TEST_P(SensorLineKinds, Classified) {
    diy::SensorReading r;
    EXPECT_EQ(diy::ParseSensorLine(GetParam().line, r), GetParam().kind) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorLineKinds,
    testing::Values(LineCase{"", diy::LineKind::blank}, LineCase{" \t\r", diy::LineKind::blank},
                    LineCase{"Time (s),Gyroscope X (deg/s),Gyroscope Y (deg/s),Gyroscope Z (deg/s),a,b,c,d,e,f",
                             diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8,9,10,11", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,,6,7,8,9", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8,nan", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8,inf", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8,9x", diy::LineKind::malformed},
                    LineCase{"1,2,3,4,5,6,7,8,9,", diy::LineKind::malformed},
                    LineCase{"calibrating...", diy::LineKind::malformed},
                    LineCase{"1 2 3 4 5 6 7 8 9", diy::LineKind::malformed}));

// Feeds text in pieces and collects the complete lines.
std::vector<std::string> Lines(diy::LineAssembler& a, const std::vector<std::string>& pieces) {
    // Take reports how many characters it used and sets the pointer only when a line is complete,
    // so one piece may need several calls. Each line is copied into a string before the next call.
    std::vector<std::string> out;
    for (const std::string& piece : pieces) {
        size_t pos = 0;
        while (pos < piece.size()) {
            const char* line = nullptr;
            pos += a.Take(piece.data() + pos, piece.size() - pos, &line);
            if (line != nullptr) out.push_back(line);
        }
    }
    return out;
}

TEST(LineAssembler, DropsTheCutFirstLineAndJoinsPieces) {
    diy::LineAssembler a;
    a.Restart();
    // "345,1,2" is dropped as the possibly cut first line, "1,2" and ",3" join across the two
    // pieces, and "7" stays pending without a line end.
    EXPECT_EQ(Lines(a, {"345,1,2\n1,2", ",3\r\n4,5,6\n7"}), (std::vector<std::string>{"1,2,3", "4,5,6"}));
    // The started "7" is lost on a restart (the port was reopened).
    a.Restart();
    // The "8" is dropped as the first line after the restart, and it is not joined to the pending
    // "7".
    EXPECT_EQ(Lines(a, {"8\n9\n"}), (std::vector<std::string>{"9"}));
}

TEST(LineAssembler, CrAloneOrBeforeLfEndsALine) {
    diy::LineAssembler a;
    a.Restart();
    // A board that ends its lines with CR only; a CR LF split over two reads.
    EXPECT_EQ(Lines(a, {"cut\r1,2\r3,4\r", "5,6\r\n7,8\r", "\n\n9\r"}),
              (std::vector<std::string>{"1,2", "3,4", "5,6", "7,8", "", "9"}));
}

TEST(LineAssembler, OverlongLineIsDroppedWholeAndCounted) {
    diy::LineAssembler a;
    a.Restart();
    // A line of exactly kMaxLine characters must still pass. The opening newline uses up the
    // dropped first line, so the x and y run is lost for its length alone, and it counts once
    // although it spans two pieces.
    const std::string longest(diy::LineAssembler::kMaxLine, 'a');
    EXPECT_EQ(Lines(a, {"\n", std::string(300, 'x'), "yyy\nok\n", longest + "\n"}),
              (std::vector<std::string>{"ok", longest}));
    EXPECT_EQ(a.overlong_lines(), 1u);
}

}  // namespace
