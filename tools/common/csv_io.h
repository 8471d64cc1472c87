// CSV of sensor logs: parsing lines into rows with line-numbered errors,
// and reading a whole log from a stream.
#ifndef RIG_CSV_IO_H
#define RIG_CSV_IO_H

#include <cstddef>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "line_splitter.h"
#include "log_line.h"
#include "reading_limits.h"
#include "rotation.h"

namespace rig {

// Malformed input; line() is 1-based.
class CsvError : public std::runtime_error {
public:
    CsvError(std::size_t line, const std::string& message);
    std::size_t line() const { return line_; }
    // The message without the line prefix.
    const std::string& detail() const { return detail_; }

private:
    std::size_t line_;
    std::string detail_;
};

// One row of a sensor log: time (s), gyroscope (degrees per second),
// accelerometer (g), magnetometer (sensor units).
struct LogRow {
    std::size_t line = 0;
    double time = 0.0;
    Vec3 gyro_dps, acc_g, mag;
};

// The columns of a line: time, gyroscope x y z, accelerometer x y z,
// magnetometer x y z; without the time column when the reader stamps the
// time itself.
struct LogFormat {
    bool time_column = true;
    std::size_t columns() const { return time_column ? 10 : 9; }
};

// Largest magnitude accepted per sensor; a reading beyond it is an error.
using orvocall::kMaxAccG;
using orvocall::kMaxGyroDps;
using orvocall::kMaxMagUnits;
// A field longer than this is quoted in messages only up to here.
using orvocall::kQuotedFieldMax;

enum class LineKind { blank, header, row };

// Parses one line (without its line end). A header is allowed only on the
// first line that is not blank (header_allowed), and only one that names
// the columns: as many fields as columns, none a number, the first
// beginning with t, the gyroscope's with g or w, the accelerometer's with
// a, the magnetometer's with m (any case); any other line must be a row of
// finite numbers within the limits above. A UTF-8 byte order mark at the
// start of line 1 is skipped. Throws CsvError naming the line.
LineKind parse_log_line(const std::string& text, std::size_t line, const LogFormat& format, bool header_allowed,
                        LogRow& row);

// Reads rows one at a time; lines longer than kMaxLineBytes are rejected as
// soon as they pass the limit. Anything but blank lines, one header and rows
// throws CsvError naming the line.
class SensorLogReader {
public:
    explicit SensorLogReader(std::istream& in, LogFormat format = {});
    // False at the end of the input.
    bool next(LogRow& row);
    bool had_header() const { return had_header_; }

private:
    bool next_line();

    std::istream& in_;
    LogFormat format_;
    LineSplitter lines_;
    char buffer_[4096];
    std::size_t pos_ = 0, end_ = 0;
    bool at_end_ = false;
    bool had_header_ = false;
    bool seen_content_ = false;
};

// Splits one line at commas (no quoting) and trims spaces and tabs.
std::vector<std::string> split_fields(const std::string& line);

// A whole finite number, or false.
bool parse_number(const std::string& field, double& value);

// 'field' in quotes for a message, cut after kQuotedFieldMax bytes with its
// length added; a byte that is not printable ASCII, and the backslash, are
// written as \xNN, so no terminal control or NUL reaches a message.
std::string quote_field(const std::string& field);

// Fixed-point text with the given number of decimals.
std::string format_fixed(double v, int decimals);
// The same for a message: at most 20 characters (%.6g beyond).
std::string format_bounded(double v, int decimals);

}  // namespace rig

#endif
