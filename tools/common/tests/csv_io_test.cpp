// Reading sensor logs: what is accepted, and the error for each kind of bad line.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "csv_io.h"
#include "line_splitter.h"

namespace rig {
namespace {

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

TEST(SensorLogReader, EmptyInputHasNoRows) {
    EXPECT_TRUE(read_all("").empty());
    EXPECT_TRUE(read_all(kHeader).empty());
}

struct BadInput {
    const char* name;
    std::string text;
    std::size_t line;
    const char* message;
};

TEST(SensorLogReader, BadLinesAreNamed) {
    const std::string good = "0,0,0,0,0,0,-1,20,0,40\n";
    const BadInput cases[] = {
        {"missing column", good + "0.01,0,0,0,0,0,-1,20,0\n", 2, "expected 10 columns"},
        {"extra column", good + good + "0.02,0,0,0,0,0,-1,20,0,40,5\n", 3, "found 11"},
        {"only a time", std::string(kHeader) + "0.5\n", 2, "found 1"},
        {"word in a field", good + "0.01,0,abc,0,0,0,-1,20,0,40\n", 2,
         "column 3 (gyroscope y): 'abc' is not a finite number"},
        {"number with junk", good + "0.01,0,0,0,0,0,-1x,20,0,40\n", 2, "column 7 (accelerometer z): '-1x'"},
        {"empty field", good + "0.01,0,0,0,0,,-1,20,0,40\n", 2, "column 6 (accelerometer y) is empty"},
        {"trailing comma", good + "0.01,0,0,0,0,0,-1,20,0,\n", 2, "column 10 (magnetometer z) is empty"},
        {"nan", good + "0.01,nan,0,0,0,0,-1,20,0,40\n", 2, "column 2 (gyroscope x): 'nan' is not a finite number"},
        {"infinity", good + "0.01,0,0,0,0,0,-1,inf,0,40\n", 2, "column 8 (magnetometer x)"},
        {"decimal comma", good + "0.01;0;0;0;0;0;-1;20;0;40\n", 2, "expected 10 columns"},
        {"header short of a column", "time,gx,gy,gz,ax,ay,az,mx,my\n" + good, 1, "found 9 (nor is it a header"},
        {"text after rows", good + "time,gx,gy,gz,ax,ay,az,mx,my,mz\n", 2, "column 1 (time): 'time'"},
        {"bad line after a blank one", good + "\n\n0.02,0,0,0,0,0,-1,20,0,40,\n", 4, "found 11"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_all(c.text);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.detail().find(c.message), std::string::npos) << e.detail();
            EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << e.what();
        }
    }
}

TEST(SensorLogReader, FirstLineIsAHeaderOnlyWhenItNamesTheColumns) {
    const std::string row = "0.01,1,2,3,0,0,-1,20,0,40\n";
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string first;
        bool header;
    } accepted[] = {
        {"short names", "t,gx,gy,gz,ax,ay,az,mx,my,mz\n", true},
        {"long names", kHeader, true},
        {"omega and any case", "Timestamp,WX,wy,wz,AccX,accY,accZ,MagX,magY,magZ\n", true},
        {"header after a byte order mark", bom + kHeader, true},
        {"data after a byte order mark", bom + "0,1,2,3,0,0,-1,20,0,40\n", false},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.name);
        const auto rows = read_all(c.first + row);
        ASSERT_EQ(rows.size(), c.header ? 1u : 2u);
        EXPECT_EQ(rows.back().line, 2u);
        EXPECT_DOUBLE_EQ(rows.back().gyro_dps.z, 3.0);
        if (!c.header) {
            EXPECT_EQ(rows[0].line, 1u);
            EXPECT_DOUBLE_EQ(rows[0].time, 0.0);
        }
    }
    // A first line that is neither stops the reading at line 1: no row is
    // lost as a supposed header.
    const BadInput rejected[] = {
        {"typo in the time", "0.0.1,1,2,3,0,0,-1,20,0,40\n" + row, 1,
         "column 1 (time): '0.0.1' is not a finite number (nor is it a header"},
        {"letter for a digit", "O,1,2,3,0,0,-1,20,0,40\n" + row, 1, "column 1 (time): 'O'"},
        {"typo after the time", "0,1,2,e,0,0,-1,20,0,40\n" + row, 1, "column 4 (gyroscope z): 'e'"},
        {"byte order mark and a typo", bom + "0,1,2,3,0,0,-1,2O,0,40\n" + row, 1, "column 8 (magnetometer x): '2O'"},
        {"names not of the columns", "time,x,y,z,ax,ay,az,mx,my,mz\n" + row, 1,
         "column 1 (time): 'time' is not a finite number (nor is it a header"},
        {"byte order mark on line 2", row + bom + row, 2, "column 1 (time)"},
    };
    for (const BadInput& c : rejected) {
        SCOPED_TRACE(c.name);
        try {
            read_all(c.text);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.detail().find(c.message), std::string::npos) << e.detail();
        }
    }
}

TEST(SensorLogReader, ReadingsBeyondTheSensorLimitsAreRejected) {
    const std::string good = "0,0,0,0,0,0,-1,20,0,40\n";
    const BadInput cases[] = {
        {"gyroscope 1e308 deg/s", good + "0.01,1e308,0,0,0,0,-1,20,0,40\n", 2,
         "column 2 (gyroscope x): 1e308 is beyond +-10000 deg/s"},
        {"gyroscope just over", good + "0.01,0,-10000.5,0,0,0,-1,20,0,40\n", 2, "column 3 (gyroscope y)"},
        {"accelerometer", good + "0.01,0,0,0,0,0,-101,20,0,40\n", 2,
         "column 7 (accelerometer z): -101 is beyond +-100 g"},
        {"magnetometer", good + "0.01,0,0,0,0,0,-1,20,0,2e6\n", 2,
         "column 10 (magnetometer z): 2e6 is beyond +-1e+06 units"},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            read_all(c.text);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(e.detail().find(c.message), std::string::npos) << e.detail();
        }
    }
    const auto rows = read_all(good + "0.01,10000,-10000,0,100,-100,0,1e6,-1e6,0\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].gyro_dps.y, -10000.0);
}

// An endless line of one character, counting what the reader takes.
class EndlessLine : public std::streambuf {
public:
    explicit EndlessLine(std::string prefix, char fill) : prefix_(std::move(prefix)), chunk_(4096, fill) {}
    std::size_t taken() const { return taken_; }

protected:
    int_type underflow() override {
        std::string& next = prefix_.empty() ? chunk_ : prefix_;
        current_ = next;
        if (&next == &prefix_) prefix_.clear();
        taken_ += current_.size();
        setg(&current_[0], &current_[0], &current_[0] + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

private:
    std::string prefix_, chunk_, current_;
    std::size_t taken_ = 0;
};

TEST(SensorLogReader, OverlongLineIsRejectedBeforeItIsHeld) {
    for (const char fill : {',', '7'}) {
        EndlessLine source("0,0,0,0,0,0,-1,20,0,40\n0.01,", fill);
        std::istream in(&source);
        SensorLogReader reader(in);
        LogRow r;
        ASSERT_TRUE(reader.next(r));
        try {
            reader.next(r);
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.line(), 2u);
            EXPECT_EQ(e.detail(), "line longer than 65536 bytes");
        }
        // The source is endless; the reader stopped within one buffer of the limit.
        EXPECT_LE(source.taken(), kMaxLineBytes + 2 * 4096);
    }
}

TEST(SensorLogReader, BadFieldIsQuotedOnlyInPart) {
    const std::string good = "0,0,0,0,0,0,-1,20,0,40\n";
    const std::string field = "1" + std::string(60000, 'x');
    try {
        read_all(good + "0.01," + field + ",0,0,0,0,-1,20,0,40\n");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(e.detail(), "column 2 (gyroscope x): '1" + std::string(kQuotedFieldMax - 1, 'x') +
                                  "...' (60001 characters) is not a finite number");
    }
    // Terminal controls and a NUL are escaped, and the reason follows them;
    // a long number beyond the limit is shown short.
    struct Case {
        std::string field, detail;
    } cases[] = {
        {std::string("1\x1b[2J\0x\\\xc2\xb0", 10),
         "column 2 (gyroscope x): '1\\x1b[2J\\x00x\\x5c\\xc2\\xb0' is not a finite number"},
        {"1" + std::string(300, '0'), "column 2 (gyroscope x): 1e+300 is beyond +-10000 deg/s"},
    };
    for (const Case& c : cases) {
        try {
            read_all(good + "0.01," + c.field + ",0,0,0,0,-1,20,0,40\n");
            ADD_FAILURE() << "no error";
        } catch (const CsvError& e) {
            EXPECT_EQ(e.detail().substr(0, c.detail.size()), c.detail);
            EXPECT_LT(e.detail().size(), 200u);
        }
    }
    // A field of 10 MB makes the line too long: the message stays short.
    try {
        read_all(good + "0.01," + std::string(10 * 1000 * 1000, 'x') + ",0,0,0,0,-1,20,0,40\n");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_EQ(std::string(e.what()), "line 2: line longer than 65536 bytes");
    }
    // A line of only commas within the limit is refused by its count.
    try {
        read_all(std::string(60000, ',') + "\n");
        ADD_FAILURE() << "no error";
    } catch (const CsvError& e) {
        EXPECT_NE(e.detail().find("found 60001"), std::string::npos) << e.detail();
    }
}

TEST(LineSplitter, OverlongLineIsCountedToItsEndAndTheNextOneKept) {
    LineSplitter s;
    const std::string input = "a,b\r\n" + std::string(kMaxLineBytes + 1, 'x') + "\nlast";
    std::vector<std::string> lines;
    std::vector<bool> too_long;
    std::size_t overflows = 0;
    for (const char c : input) {
        const LineSplitter::Event e = s.put(c);
        if (e == LineSplitter::Event::overflow) {
            ++overflows;
            EXPECT_EQ(s.line_number(), 2u);
        }
        if (e == LineSplitter::Event::line) {
            lines.push_back(s.text());
            too_long.push_back(s.too_long());
        }
        EXPECT_LE(s.text().capacity(), 2 * kMaxLineBytes);
    }
    ASSERT_TRUE(s.finish());
    lines.push_back(s.text());
    too_long.push_back(s.too_long());
    EXPECT_EQ(overflows, 1u);
    EXPECT_EQ(lines, (std::vector<std::string>{"a,b", "", "last"}));
    EXPECT_EQ(too_long, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(s.line_number(), 3u);
    EXPECT_FALSE(s.finish());
}

TEST(LineSplitter, LfCrAndCrLfEachEndOneLine) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
        std::size_t last_number;
    } cases[] = {
        {"lf", "a\nb\n\nc", {"a", "b", "", "c"}, 4},
        {"crlf", "a\r\nb\r\n\r\nc", {"a", "b", "", "c"}, 4},
        {"cr only", "a\rb\r\rc", {"a", "b", "", "c"}, 4},
        {"mixed", "a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "", "e"}, 6},
        {"cr at the end", "a\r", {"a"}, 1},
    };
    for (const Case& c : cases) {
        LineSplitter s;
        std::vector<std::string> lines;
        for (const char ch : c.input)
            if (s.put(ch) == LineSplitter::Event::line) lines.push_back(s.text());
        if (s.finish()) lines.push_back(s.text());
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_EQ(s.line_number(), c.last_number) << c.name;
    }
}

TEST(SensorLogReader, ReadsALogWithCrLineEnds) {
    const auto rows = read_all("0,0,0,0,0,0,-1,20,0,40\r0.01,1,0,0,0,0,-1,20,0,40\r");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].line, 2u);
    EXPECT_EQ(rows[1].gyro_dps.x, 1.0);
}

TEST(CsvFields, SplitAndParse) {
    EXPECT_EQ(split_fields(" a , b,,c "), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(split_fields(""), (std::vector<std::string>{""}));
    double v = 0;
    EXPECT_TRUE(parse_number("-0.5", v));
    EXPECT_EQ(v, -0.5);
    EXPECT_TRUE(parse_number("+2", v));
    EXPECT_EQ(v, 2.0);
    for (const char* bad : {"", "+", "1.2.3", "0x10", " 1", "1e999", "-inf"}) EXPECT_FALSE(parse_number(bad, v)) << bad;
}

}  // namespace
}  // namespace rig
