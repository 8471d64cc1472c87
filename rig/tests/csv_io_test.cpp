// Reading sensor logs: what is accepted, and the error for each kind of bad line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "csv_io.h"

namespace rig {
namespace {

// Reads to the end of the text; a CsvError from the reader passes through to the test, and the
// rows before it are lost.
std::vector<LogRow> read_all(const std::string& text) {
    std::istringstream in(text);
    SensorLogReader reader(in);
    std::vector<LogRow> rows;
    LogRow r;
    while (reader.next(r)) rows.push_back(r);
    return rows;
}

const char* const kHeader =
    "Time (s),Gyroscope X (deg/s),Gyroscope Y (deg/s),Gyroscope Z (deg/s),Accelerometer X (g),"
    "Accelerometer Y (g),Accelerometer Z (g),Magnetometer X (uT),Magnetometer Y (uT),Magnetometer Z (uT)\n";

TEST(SensorLogReader, ReadsRowsAfterAHeader) {
    const auto rows = read_all(std::string(kHeader) +
                               "0,0.01644619,-0.1517251,0.1080897,0.001015204,-0.02045836,0.9970807,15.3017,"
                               "0.4328527,-41.06483\n"
                               "0.010078907,1,2,3,4,5,6,7,8,9\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 2u);
    EXPECT_DOUBLE_EQ(rows[0].gyro_dps.y, -0.1517251);
    EXPECT_DOUBLE_EQ(rows[0].acc_g.z, 0.9970807);
    EXPECT_DOUBLE_EQ(rows[0].mag.z, -41.06483);
    EXPECT_DOUBLE_EQ(rows[1].time, 0.010078907);
    // The second row holds 1 to 9 in order, so a swapped or shifted column shows up at once: the x
    // axes must read 1, 4 and 7.
    EXPECT_DOUBLE_EQ(rows[1].gyro_dps.x, 1.0);
    EXPECT_DOUBLE_EQ(rows[1].acc_g.x, 4.0);
    EXPECT_DOUBLE_EQ(rows[1].mag.x, 7.0);
    EXPECT_EQ(rows[1].line, 3u);
}

TEST(SensorLogReader, AcceptsNoHeaderBlankLinesSpacesCrLfAndExponents) {
    const auto rows = read_all("\n0, 1 ,2,3,4,5,6,7,8,9\r\n   \r\n1.5,+1e-3,-2.5E2,3,4,5,6,7,8,9");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 2u);
    EXPECT_DOUBLE_EQ(rows[0].gyro_dps.x, 1.0);
    EXPECT_DOUBLE_EQ(rows[0].mag.z, 9.0);
    EXPECT_EQ(rows[1].line, 4u);
    EXPECT_DOUBLE_EQ(rows[1].gyro_dps.x, 0.001);
    EXPECT_DOUBLE_EQ(rows[1].gyro_dps.y, -250.0);
}

// A log without rows is no error to the reader, which is why replay_stream checks the row count
// itself.
TEST(SensorLogReader, EmptyInputHasNoRows) {
    EXPECT_TRUE(read_all("").empty());
    EXPECT_TRUE(read_all(kHeader).empty());
}

// One faulty log: the line the error must name, counted from 1, and a piece of text its detail
// must contain.
struct BadInput {
    const char* name;
    std::string text;
    std::size_t line;
    const char* message;
};

TEST(SensorLogReader, BadLinesAreNamed) {
    const std::string good = "0,0,0,0,0,0,-1,20,0,40\n";
    // The column count is checked before the numbers, so a line split by semicolons fails as too
    // few columns. A comma at the end opens one more field: after nine values it makes an empty
    // tenth, after ten an eleventh. Text is taken as a header only ahead of the rows; later it is
    // a bad number in column 1. In the last case the two blank lines are 2 and 3, so the fault is
    // on 4.
    const BadInput cases[] = {
        {"missing column", good + "0.01,0,0,0,0,0,-1,20,0\n", 2, "expected 10 columns"},
        {"extra column", good + good + "0.02,0,0,0,0,0,-1,20,0,40,5\n", 3, "found 11"},
        {"only a time", std::string(kHeader) + "0.5\n", 2, "found 1"},
        {"word in a field", good + "0.01,0,abc,0,0,0,-1,20,0,40\n", 2, "column 3 (gyroscope y): 'abc' is not a finite number"},
        {"number with junk", good + "0.01,0,0,0,0,0,-1x,20,0,40\n", 2, "column 7 (accelerometer z): '-1x'"},
        {"empty field", good + "0.01,0,0,0,0,,-1,20,0,40\n", 2, "column 6 (accelerometer y) is empty"},
        {"trailing comma", good + "0.01,0,0,0,0,0,-1,20,0,\n", 2, "column 10 (magnetometer z) is empty"},
        {"nan", good + "0.01,nan,0,0,0,0,-1,20,0,40\n", 2, "column 2 (gyroscope x): 'nan' is not a finite number"},
        {"infinity", good + "0.01,0,0,0,0,0,-1,inf,0,40\n", 2, "column 8 (magnetometer x)"},
        {"decimal comma", good + "0.01;0;0;0;0;0;-1;20;0;40\n", 2, "expected 10 columns"},
        {"header short of a column", "time,gx,gy,gz,ax,ay,az,mx,my\n" + good, 1, "header has 9 columns"},
        {"text after rows", good + "time,gx,gy,gz,ax,ay,az,mx,my,mz\n", 2, "column 1 (time): 'time'"},
        {"bad line after a blank one", good + "\n\n0.02,0,0,0,0,0,-1,20,0,40,\n", 4, "found 11"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_all(c.text);
            // Reached only when nothing was thrown; without it, an accepted bad line would pass
            // the test.
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.detail().find(c.message), std::string::npos) << e.detail();
            // A result of 0 from rfind with start 0 means the message begins with this prefix,
            // which replay_file counts on when it puts the path in front.
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(CsvFields, SplitAndParse) {
    // Spaces around a field are dropped and empty fields kept; an empty line is one empty field,
    // not none.
    EXPECT_EQ(split_fields(" a , b,,c "), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(split_fields(""), (std::vector<std::string>{""}));
    double v = 0;
    EXPECT_TRUE(parse_number("-0.5", v));
    EXPECT_EQ(v, -0.5);
    EXPECT_TRUE(parse_number("+2", v));
    EXPECT_EQ(v, 2.0);
    // 1e999 is too large for a double, and " 1" fails because trimming is left to split_fields.
    for (const char* bad : {"", "+", "1.2.3", "0x10", " 1", "1e999", "-inf"}) EXPECT_FALSE(parse_number(bad, v)) << bad;
}

} // namespace
} // namespace rig
