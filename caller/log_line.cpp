/*
 * Sorts each line of a comma-separated sensor log into blank, header, row or bad, and turns a row
 * into numbers or a bad line into a message. The reader checks the bytes first, then the number of
 * columns, then each field, so a field is parsed only in a text line of 9 or 10 columns. Two
 * things carry over between lines: the column count and whether content has been seen. Only an
 * accepted header or row changes them, so a bad line leaves the reader as it was until restart()
 * resets it.
 */
#include "log_line.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "reading_limits.h"

namespace orvocall {

namespace {

const char* const kColumnNames[10] = {"time",
                                      "gyroscope x",
                                      "gyroscope y",
                                      "gyroscope z",
                                      "accelerometer x",
                                      "accelerometer y",
                                      "accelerometer z",
                                      "magnetometer x",
                                      "magnetometer y",
                                      "magnetometer z"};

struct Column {
    const char* name;
    const char* header_initials;  // a header's field begins with one of these
    double limit;
    const char* unit;
};

// Column i of a line of the given number of columns.
Column column(std::size_t columns, std::size_t i) {
    // A line without a time starts one entry further on: of 9 columns, column 0 is gyroscope x (c
    // = 1) and column 8 is magnetometer z (c = 9).
    const std::size_t c = columns == 10 ? i : i + 1;
    // No finite number exceeds HUGE_VAL, so the range check in read() lets every time through.
    if (c == 0) return {kColumnNames[0], "t", HUGE_VAL, "s"};
    if (c <= 3) return {kColumnNames[c], "gw", kMaxGyroDps, "deg/s"};
    if (c <= 6) return {kColumnNames[c], "a", kMaxAccG, "g"};
    return {kColumnNames[c], "m", kMaxMagUnits, "units"};
}

const char* columns_text(std::size_t columns) {
    if (columns == 10) return "time, gyroscope x y z, accelerometer x y z, magnetometer x y z";
    if (columns == 9) return "gyroscope x y z, accelerometer x y z, magnetometer x y z";
    // Reached with 0, while no line has fixed the count yet.
    return "gyroscope x y z, accelerometer x y z, magnetometer x y z, led by the time or not";
}

bool is_blank(const char* p, const char* end) {
    for (; p != end; ++p)
        if (*p != ' ' && *p != '\t') return false;
    return true;
}

// The first byte that is not part of valid UTF-8, or end.
const char* bad_utf8(const char* p, const char* end) {
    while (p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        std::size_t more = 0;
        // The second byte's range is narrowed after four lead bytes: 0xe0 and 0xf0 would otherwise
        // allow overlong forms, 0xed surrogates, and 0xf4 code points above U+10FFFF.
        unsigned char low = 0x80, high = 0xbf;  // range of the second byte
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) {
            more = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            more = 2;
            if (c == 0xe0) low = 0xa0;
            if (c == 0xed) high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            more = 3;
            if (c == 0xf0) low = 0x90;
            if (c == 0xf4) high = 0x8f;
        } else {
            return p;
        }
        // Must come before the loop below, which reads p[1] to p[more]. A three-byte character
        // with only two bytes left (2 <= 2) is reported at its lead byte.
        if (static_cast<std::size_t>(end - p) <= more) return p;
        for (std::size_t k = 1; k <= more; ++k) {
            const unsigned char b = static_cast<unsigned char>(p[k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xbf)) return p;
        }
        p += more + 1;
    }
    return end;
}

// NUL bytes a quarter of the line or more, or a UTF-16 byte order mark
// with one: UTF-16 text or binary data, not a stray NUL in a line of text.
bool looks_binary(const char* p, const char* end) {
    const std::size_t size = static_cast<std::size_t>(end - p);
    std::size_t nul = 0;
    for (const char* q = p; q != end; ++q) nul += *q == '\0';
    const bool utf16_mark = size >= 2 && ((p[0] == '\xff' && p[1] == '\xfe') || (p[0] == '\xfe' && p[1] == '\xff'));
    // Without nul > 0 an empty line would count as binary, since 4 * 0 >= 0. In a line of 16
    // bytes, 4 NULs are enough and 3 are not, unless it begins with the mark.
    return nul > 0 && (utf16_mark || 4 * nul >= size);
}

struct Field {
    const char* first;
    const char* last;
    bool empty() const { return first == last; }
};

// Field i of the line cut at commas, without surrounding spaces and tabs.
void split(const char* p, const char* end, Field* fields, std::size_t count) {
    // Fills exactly count fields: once the line is used up, p stays at end and the remaining
    // fields come out empty. Commas past the last field are ignored, so read() compares the counts
    // first.
    for (std::size_t i = 0; i < count; ++i) {
        const char* stop = static_cast<const char*>(std::memchr(p, ',', static_cast<std::size_t>(end - p)));
        if (stop == nullptr) stop = end;
        const char* b = p;
        const char* e = stop;
        while (b != e && (*b == ' ' || *b == '\t')) ++b;
        while (e != b && (e[-1] == ' ' || e[-1] == '\t')) --e;
        fields[i] = {b, e};
        p = stop == end ? end : stop + 1;
    }
}

// A header needs every field to be filled, not a number, and to begin with one of its column's
// letters in either case. "Time" fits column 0 of ten, and both "gx" and "wx" fit a gyroscope
// column. A single number makes the line a row, to be judged as data.
bool names_columns(const Field* fields, std::size_t columns) {
    for (std::size_t i = 0; i < columns; ++i) {
        double v = 0.0;
        if (fields[i].empty() || parse_number(fields[i].first, fields[i].last, v)) return false;
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(*fields[i].first)));
        if (std::strchr(column(columns, i).header_initials, first) == nullptr) return false;
    }
    return true;
}

}  // namespace

LogLineReader::LogLineReader(LineColumns columns, bool header_allowed) : rule_(columns) {
    restart();
    // Has to follow restart(), which clears seen_content_ and so would allow a header again.
    seen_content_ = !header_allowed;
}

void LogLineReader::restart() {
    seen_content_ = false;
    // 0 means undecided: the next header or good row sets the count.
    if (rule_ == LineColumns::as_first_row) columns_ = 0;
    if (rule_ == LineColumns::time_first) columns_ = 10;
    if (rule_ == LineColumns::no_time) columns_ = 9;
}

// Cuts a message too long for message_ and returns bad, so that read() can report and leave in one
// statement. Counts are cast to unsigned long by the callers to match %lu.
LineKind LogLineReader::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message_, sizeof message_, format, args);
    va_end(args);
    return LineKind::bad;
}

// Writes to out only when it returns row; for the other kinds out keeps its old contents.
LineKind LogLineReader::read(const char* text, std::size_t length, std::size_t line, LogLine& out) {
    const char* p = text;
    const char* end = text + length;
    found_ = 0;
    while (end != p && end[-1] == '\r') --end;
    if (line == 1 && end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    if (looks_binary(p, end))
        return fail("a NUL byte: binary data or UTF-16 text, not a CSV sensor log (save it as UTF-8 or ASCII)");
    if (const char* bad = bad_utf8(p, end); bad != end)
        return fail("not UTF-8 text (byte 0x%02x at column %lu)", static_cast<unsigned char>(*bad),
                    static_cast<unsigned long>(bad - p) + 1);
    if (is_blank(p, end)) return LineKind::blank;
    const bool header_allowed = !seen_content_;
    // Counted before splitting, so a line of commas costs nothing more.
    found_ = 1;
    for (const char* q = p; q != end; ++q) found_ += *q == ',';
    const char* const not_header = header_allowed ? " (nor is it a header naming the columns)" : "";
    // With the count undecided, the line's own count is taken, so the test below only asks whether
    // it is 9 or 10. Passing that test is also what keeps fields[10] and v[10] large enough.
    const std::size_t columns = columns_ != 0 ? columns_ : found_;
    if (found_ != columns || (columns != 9 && columns != 10))
        return fail("expected %s columns (%s), found %lu%s",
                    columns_ == 0   ? "9 or 10"
                    : columns_ == 9 ? "9"
                                    : "10",
                    columns_text(columns_), static_cast<unsigned long>(found_), not_header);
    Field fields[10];
    split(p, end, fields, columns);
    if (header_allowed && names_columns(fields, columns)) {
        had_header_ = seen_content_ = true;
        columns_ = columns;
        return LineKind::header;
    }
    double v[10];
    for (std::size_t i = 0; i < columns; ++i) {
        const Column c = column(columns, i);
        const Field& f = fields[i];
        const unsigned long number = static_cast<unsigned long>(i) + 1;
        if (f.empty()) return fail("column %lu (%s) is empty%s", number, c.name, not_header);
        if (!parse_number(f.first, f.last, v[i])) {
            char quoted[kQuotedSize];
            quote_bytes(f.first, static_cast<std::size_t>(f.last - f.first), quoted);
            return fail("column %lu (%s): %s is not a finite number%s", number, c.name, quoted, not_header);
        }
        // The limit itself is accepted; only a magnitude beyond it is refused.
        if (std::fabs(v[i]) > c.limit) {
            const int size = static_cast<int>(f.last - f.first);
            // The field has parsed as a number, so its text can be shown as written without
            // escaping. A longer one, such as a number with very many digits, is shown by its
            // value to keep the message short.
            if (static_cast<std::size_t>(size) <= kQuotedFieldMax)
                return fail("column %lu (%s): %.*s is beyond +-%g %s", number, c.name, size, f.first, c.limit, c.unit);
            return fail("column %lu (%s): %g is beyond +-%g %s", number, c.name, v[i], c.limit, c.unit);
        }
    }
    // Set only after all fields have passed, so a faulty first row cannot fix the count for the
    // lines after it.
    columns_ = columns;
    seen_content_ = true;
    // Skips the time, so that r[0] is gyroscope x with either count.
    const double* r = columns == 10 ? v + 1 : v;
    out.has_time = columns == 10;
    out.time = out.has_time ? v[0] : 0.0;
    out.gyro_dps = {r[0], r[1], r[2]};
    out.acc_g = {r[3], r[4], r[5]};
    out.mag = {r[6], r[7], r[8]};
    return LineKind::row;
}

// The time comes from the caller, because line.time is 0 for a line without a time column.
Reading signed_reading(const LogLine& line, const AxisSigns& signs, double time_s) {
    return {time_s, scale_axes(signs.gyro, line.gyro_dps), scale_axes(signs.acc, line.acc_g),
            scale_axes(signs.mag, line.mag)};
}

// The loop does not check for room: kQuotedSize must hold the opening quote, four characters for
// each of kQuotedFieldMax bytes, and the ending. A tab becomes \x09, and a backslash is escaped
// too, so that an escape cannot be confused with the field's own text.
void quote_bytes(const char* text, std::size_t length, char (&out)[kQuotedSize]) {
    std::size_t n = 0;
    out[n++] = '\'';
    for (std::size_t i = 0; i < length && i < kQuotedFieldMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out[n++] = static_cast<char>(c);
        } else {
            // Size 5 is four characters and the terminating NUL, which the next write replaces.
            std::snprintf(out + n, 5, "\\x%02x", c);
            n += 4;
        }
    }
    if (length <= kQuotedFieldMax)
        std::snprintf(out + n, kQuotedSize - n, "'");
    else
        std::snprintf(out + n, kQuotedSize - n, "...' (%lu characters)", static_cast<unsigned long>(length));
}

bool parse_number(const char* first, const char* last, double& value) {
    // std::from_chars does not accept a leading plus sign, which logs may contain.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    // The whole text must be used up, so "1.5g" fails. std::from_chars also reads "inf" and "nan",
    // which the last test turns away.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

std::size_t line_end(const char* data, std::size_t size, std::size_t pos, std::size_t& next) {
    std::size_t end = pos;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    next = end;
    // "\r\n" counts as one ending: for "a\r\nb" from 0, the end is 1 and next is 3. Without an
    // ending, next equals size.
    if (next < size) next += data[next] == '\r' && next + 1 < size && data[next + 1] == '\n' ? 2 : 1;
    return end;
}

}  // namespace orvocall
