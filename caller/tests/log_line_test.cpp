// The line reader every log and board reader shares, and the times it
// gives lines: a table of lines, the 9-or-10 column rule, arrival stamps,
// a millisecond time column.
#include "log_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "line_clock.h"

namespace {

using orvocall::LineColumns;
using orvocall::LineKind;
using orvocall::LogLine;
using orvocall::LogLineReader;

// One line of text and what a fresh reader must make of it. The text is a std::string, not a C
// string, because some cases hold NUL bytes and the length has to survive.
struct LineCase {
    const char* name;
    LineColumns columns;
    std::string text;
    std::size_t line;
    LineKind kind;
    const char* message;  // the start of it, for bad
    double gyro_x;        // for a row
};

const LineColumns kTen = LineColumns::time_first;
const LineColumns kNine = LineColumns::no_time;
const LineColumns kEither = LineColumns::as_first_row;

// Good rows share gyroscope x 1.5 and, with ten columns, time 0.5, which the test relies on.
// Literals are split after a hex or NUL escape because a following digit would join the escape:
// "\xBF" and "0.5" must stay apart. Explicit lengths keep embedded NULs: stray_nul is 20 bytes,
// utf16 is 2 + 4 + 4 = 10. In latin1 the byte 0xe9 is the eighth, hence column 8. The value 1e-400
// is too small for a double and is refused, not read as 0.
const LineCase kLines[] = {
    {"ten", kTen, "0.5,1.5,-2,3e1,0.01,-0.02,0.99,15.3,0.4,-41", 3, LineKind::row, nullptr, 1.5},
    {"nine", kNine, " +1.5 ,-2,3,0,0,-1,20,0,40 ", 3, LineKind::row, nullptr, 1.5},
    {"either_ten", kEither, "0.5,1.5,-2,3,0,0,-1,20,0,40", 3, LineKind::row, nullptr, 1.5},
    {"either_nine", kEither, "1.5,-2,3,0,0,-1,20,0,40", 3, LineKind::row, nullptr, 1.5},
    {"crlf", kTen, "0.5,1.5,0,0,0,0,-1,20,0,40\r", 3, LineKind::row, nullptr, 1.5},
    {"bom_line_1", kTen,
     "\xEF\xBB\xBF"
     "0.5,1.5,0,0,0,0,-1,20,0,40",
     1, LineKind::row, nullptr, 1.5},
    {"bom_later", kTen,
     "\xEF\xBB\xBF"
     "0.5,1.5,0,0,0,0,-1,20,0,40",
     2, LineKind::bad, "column 1 (time): '\\xef\\xbb\\xbf0.5' is not a finite number", 0},
    {"header", kTen, "Time_s, gyro x, gyro y, w_z, acc_x, ax, ay, mag x, my, mz", 1, LineKind::header, nullptr, 0},
    {"header_nine", kNine, "gx,gy,gz,ax,ay,az,mx,my,mz", 1, LineKind::header, nullptr, 0},
    {"header_not_naming", kTen, "a,b,c,d,e,f,g,h,i,j", 1, LineKind::bad,
     "column 1 (time): 'a' is not a finite number (nor is it a header naming the columns)", 0},
    {"blank", kTen, " \t\r", 4, LineKind::blank, nullptr, 0},
    {"empty", kTen, "", 4, LineKind::blank, nullptr, 0},
    {"nine_of_ten", kTen, "1.5,-2,3,0,0,-1,20,0,40", 4, LineKind::bad,
     "expected 10 columns (time, gyroscope x y z, accelerometer x y z, magnetometer x y z), found 9 (nor is", 0},
    {"ten_of_nine", kNine, "0,1.5,-2,3,0,0,-1,20,0,40", 4, LineKind::bad,
     "expected 9 columns (gyroscope x y z, accelerometer x y z, magnetometer x y z), found 10", 0},
    {"eight_of_either", kEither, "1,2,3,4,5,6,7,8", 4, LineKind::bad, "expected 9 or 10 columns", 0},
    {"empty_field", kTen, "0,1,2,3,,5,6,7,8,9", 4, LineKind::bad, "column 5 (accelerometer x) is empty", 0},
    {"nan", kTen, "0,1,2,3,4,5,6,7,8,nan", 4, LineKind::bad, "column 10 (magnetometer z): 'nan' is not a finite", 0},
    {"trailing_text", kTen, "0,1,2,3,4,5,6,7,8,9x", 4, LineKind::bad, "column 10 (magnetometer z): '9x' is not", 0},
    {"underflow", kTen, "0,1e-400,2,3,4,5,6,7,8,9", 4, LineKind::bad, "column 2 (gyroscope x): '1e-400' is not", 0},
    {"beyond_limit", kTen, "0,1,2,3,4,5,-200,7,8,9", 4, LineKind::bad,
     "column 7 (accelerometer z): -200 is beyond +-100 g", 0},
    {"stray_nul", kTen, std::string("0,1\0,2,3,4,5,6,7,8,9", 20), 4, LineKind::bad,
     "column 2 (gyroscope x): '1\\x00' is not a finite number", 0},
    {"utf16", kTen,
     std::string("\xff\xfe"
                 "0\0,\0"
                 "1\0,\0",
                 10),
     1, LineKind::bad, "a NUL byte: binary data or UTF-16 text, not a CSV sensor log", 0},
    {"binary", kTen, std::string("\0\x01\x02\xff", 4), 4, LineKind::bad, "a NUL byte", 0},
    {"latin1", kTen, "1.0,caf\xe9", 4, LineKind::bad, "not UTF-8 text (byte 0xe9 at column 8)", 0},
};

class LogLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(LogLineCases, Read) {
    const LineCase& c = GetParam();
    // A new reader for each case, so as_first_row is still undecided and no earlier row rules out
    // a header.
    LogLineReader reader(c.columns);
    LogLine row;
    const LineKind kind = reader.read(c.text.data(), c.text.size(), c.line, row);
    ASSERT_EQ(kind, c.kind) << reader.message();
    if (kind == LineKind::bad) {
        // The message is cut to the length of the expected text, so a case can give just the
        // beginning; a message shorter than that still fails.
        EXPECT_EQ(std::string(reader.message()).substr(0, std::strlen(c.message)), c.message);
    }
    if (kind != LineKind::row) return;
    EXPECT_EQ(row.gyro_dps.x, c.gyro_x);
    // After a row the reader knows its column count even when it began undecided, and ten columns
    // is the same as having a time. Without one the time stays 0.
    EXPECT_EQ(row.has_time, reader.columns() == 10);
    EXPECT_EQ(row.time, row.has_time ? 0.5 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Table, LogLineCases, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Drops the parsed row; the reader passed by reference carries its column decision from call to
// call.
LineKind Read(LogLineReader& r, const std::string& text, std::size_t line) {
    LogLine row;
    return r.read(text.data(), text.size(), line, row);
}

// The first row (or header) decides whether the time leads; a header only
// before the first row, and again after a restart.
TEST(LogLineReader, FirstRowDecidesTheColumnsUntilRestart) {
    LogLineReader r(kEither);
    // A bad line settles nothing: the header after it can still choose ten columns.
    EXPECT_EQ(Read(r, "garbage from the middle of a line", 1), LineKind::bad);
    EXPECT_EQ(Read(r, "t,gx,gy,gz,ax,ay,az,mx,my,mz", 2), LineKind::header);
    EXPECT_EQ(r.columns(), 10u);
    EXPECT_EQ(Read(r, "1.5,-2,3,0,0,-1,20,0,40", 3), LineKind::bad);
    // Compared whole: once a header has been taken, the message no longer ends with the remark
    // about headers that the nine_of_ten case gets.
    EXPECT_STREQ(r.message(),
                 "expected 10 columns (time, gyroscope x y z, accelerometer x y z, magnetometer x y z), found 9");
    EXPECT_EQ(Read(r, "0.1,1.5,-2,3,0,0,-1,20,0,40", 4), LineKind::row);
    EXPECT_EQ(Read(r, "t,gx,gy,gz,ax,ay,az,mx,my,mz", 5), LineKind::bad);
    // Restart forgets both the count and the seen row, so a nine-column row is now accepted and a
    // ten-column one refused, the reverse of before.
    r.restart();
    EXPECT_EQ(Read(r, "1.5,-2,3,0,0,-1,20,0,40", 1), LineKind::row);
    EXPECT_EQ(r.columns(), 9u);
    EXPECT_EQ(Read(r, "0.1,1.5,-2,3,0,0,-1,20,0,40", 2), LineKind::bad);
}

TEST(LogLineReader, SignsTurnEachAxis) {
    LogLine line;
    line.gyro_dps = {1, 2, 3};
    line.acc_g = {4, 5, 6};
    line.mag = {7, 8, 9};
    // The accelerometer signs are left at their defaults, which must keep az at 6. The time comes
    // from the argument 2.5, not from the line.
    orvocall::AxisSigns signs;
    signs.gyro = {1, -1, -1};
    signs.mag = {-1, 1, 1};
    const orvocall::Reading r = orvocall::signed_reading(line, signs, 2.5);
    EXPECT_EQ(r.time, 2.5);
    EXPECT_EQ(r.gyro_dps.y, -2.0);
    EXPECT_EQ(r.gyro_dps.z, -3.0);
    EXPECT_EQ(r.acc_g.z, 6.0);
    EXPECT_EQ(r.mag.x, -7.0);
}

TEST(LineEnd, LfCrAndCrLfEndALine) {
    const std::string text = "a\r\nb\rc\n\nd";
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = 0;
        // Returns where the line's text ends and sets next past its terminator. Here "a" ends at 1
        // with next 3, as CR LF counts once; the second LF at 7 gives an empty line. The final "d"
        // has no terminator, and next must still reach the size, 9, for the loop to end.
        const std::size_t end = orvocall::line_end(text.data(), text.size(), pos, next);
        lines.push_back(text.substr(pos, end - pos));
        pos = next;
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
}

// Lines that arrive together are spread over the time since the line
// before them; the first arrival 10 ms apart from 0 s; stamps always rise.
TEST(ArrivalClock, SpreadsAnArrivalAndAlwaysRises) {
    orvocall::ArrivalClock clock;
    double t[4];
    // The first batch ties the two time scales together: its last line, arriving at 100.0, gets
    // 0.02 s, so a later arrival maps to itself less 99.98. That gives 0.08 for 100.06 and 5.02
    // for 105.0.
    clock.stamp(100.0, 3, t);
    EXPECT_DOUBLE_EQ(t[0], 0.0);
    EXPECT_NEAR(t[1], 0.01, 1e-12);
    EXPECT_NEAR(t[2], 0.02, 1e-12);
    clock.stamp(100.06, 4, t);  // 60 ms for 4 lines: 15 ms apart, the last at the arrival
    EXPECT_NEAR(t[0], 0.035, 1e-12);
    EXPECT_NEAR(t[3], 0.08, 1e-12);
    clock.stamp(105.0, 2, t);  // after a silence, at most 100 ms apart
    // Two lines over the 4.94 s since the last stamp would lie 2.47 s apart; the cap of 0.1 s puts
    // the first at 5.02 - 0.1.
    EXPECT_NEAR(t[0], 4.92, 1e-12);
    EXPECT_NEAR(t[1], 5.02, 1e-12);
    const double last = t[1];
    clock.stamp(104.0, 2, t);  // the clock stepped back: still rising
    // An arrival at 104.0 would map to 4.02, before the last stamp of 5.02, so the stamps advance
    // by the smallest step instead.
    EXPECT_DOUBLE_EQ(t[0], last + orvocall::kMinStampStep);
    EXPECT_DOUBLE_EQ(t[1], last + 2 * orvocall::kMinStampStep);
}

// A column in milliseconds is noticed after a run of steps and read as
// such; one in seconds never is.
TEST(ColumnClock, MillisecondsAreNoticed) {
    orvocall::ColumnClock ms, seconds;
    // Stays -1 if the switch is not reported at all.
    int switched_at = -1;
    double last_ms = 0.0;
    for (int i = 0; i < 20; ++i) {
        bool switched = false;
        last_ms = ms.seconds(1000.0 + 10.0 * i, 0.01 * i, 1.0, switched);
        // Read before the next call reuses the flag. In the round where the first clock sets it,
        // the second must clear it again for the check below to hold.
        if (switched) switched_at = i;
        EXPECT_EQ(seconds.seconds(1.0 + 0.01 * i, 0.01 * i, 1.0, switched), 1.0 + 0.01 * i);
        EXPECT_FALSE(switched);
    }
    // The first value makes no step, so index N is reached after N steps.
    EXPECT_EQ(switched_at, orvocall::MillisecondWatch::kMillisecondRuns);
    EXPECT_TRUE(ms.milliseconds());
    // The last value is 1000 + 190 = 1190 ms, read as 1.19 s: the column's own time, not the
    // arrival's 0.19.
    EXPECT_DOUBLE_EQ(last_ms, 1.19);
    EXPECT_FALSE(seconds.milliseconds());
}

}  // namespace
