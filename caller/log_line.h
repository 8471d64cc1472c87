// One line of a sensor log or a sensor board's output to a reading:
// time (s, optional), gyroscope x y z (deg/s), accelerometer x y z (g),
// magnetometer x y z (sensor units), comma-separated. Allocates nothing; a
// bad line leaves a message naming what is wrong in it.
#ifndef ORVO_CALLER_LOG_LINE_H
#define ORVO_CALLER_LOG_LINE_H

#include <cstddef>

#include "caller_types.h"
#include "log_timing.h"

namespace orvocall {

struct LogLine {
    bool has_time = false;
    double time = 0.0;  // the time column, as written
    Vec3 gyro_dps, acc_g, mag;
};

// Which lines are rows: ten numbers led by the time, nine without it, or
// either, as the first row (or the header) has it; the rows after it must
// match it.
enum class LineColumns { time_first, no_time, as_first_row };

enum class LineKind { blank, header, row, bad };

// A field longer than this is quoted in messages only up to here.
constexpr std::size_t kQuotedFieldMax = 32;
constexpr std::size_t kLineMessageSize = 320;

class LogLineReader {
public:
    // header_allowed false: the lines before this one had content.
    explicit LogLineReader(LineColumns columns = LineColumns::time_first, bool header_allowed = true);

    // One line without its line end (trailing CRs are ignored); line is
    // its 1-based number. A header is allowed only before the first row or
    // header, and only one that names the columns: as many fields as
    // columns, none a number, the first beginning with t, the gyroscope's
    // with g or w, the accelerometer's with a, the magnetometer's with m
    // (any case). Every other line but a blank one must be a row of finite
    // numbers within the reading limits. A UTF-8 byte order mark at the
    // start of line 1 is skipped; UTF-16 text, binary data and text that
    // is not UTF-8 are refused as such. On bad, message() says why.
    LineKind read(const char* text, std::size_t length, std::size_t line, LogLine& out);

    // The last bad line's message, without its line number.
    const char* message() const { return message_; }
    // Fields of the last line read (0 when blank or not text).
    std::size_t fields_found() const { return found_; }
    // Columns a row has: 9 or 10, 0 while as_first_row has seen none.
    std::size_t columns() const { return columns_; }
    bool had_header() const { return had_header_; }
    // A new start (a reopened device): a header may come again, and
    // as_first_row decides anew.
    void restart();

private:
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    LineKind
    fail(const char* format, ...);

    LineColumns rule_;
    std::size_t columns_ = 10;
    std::size_t found_ = 0;
    bool seen_content_ = false;
    bool had_header_ = false;
    char message_[kLineMessageSize] = {};
};

// Axis signs (each 1 or -1) of the board's three sensors.
struct AxisSigns {
    Vec3 gyro{1.0, 1.0, 1.0}, acc{1.0, 1.0, 1.0}, mag{1.0, 1.0, 1.0};
};

// The line's reading at time_s, each axis times its sign.
Reading signed_reading(const LogLine& line, const AxisSigns& signs, double time_s);

// 'text' in quotes into out (at least kQuotedFieldMax * 4 + 32 bytes), cut
// after kQuotedFieldMax bytes with its length added; a byte that is not
// printable ASCII, and the backslash, are written as \xNN, so no terminal
// control or NUL reaches a message.
constexpr std::size_t kQuotedSize = kQuotedFieldMax * 4 + 32;
void quote_bytes(const char* text, std::size_t length, char (&out)[kQuotedSize]);

// A whole finite number, an optional '+' allowed; nothing else around it.
bool parse_number(const char* first, const char* last, double& value);

// The end of the line that starts at data[pos] (LF, CR or CR LF ends a
// line), and in next where the line after it starts. For a whole text held
// in memory.
std::size_t line_end(const char* data, std::size_t size, std::size_t pos, std::size_t& next);

}  // namespace orvocall

#endif
