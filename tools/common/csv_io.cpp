#include "csv_io.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace rig {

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

const char* const kColumnsText = "time, gyroscope x y z, accelerometer x y z, magnetometer x y z";

bool is_blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

// Name and limit of column i of a line in the given format.
struct Column {
    const char* name;
    const char* header_initials;  // a header's field begins with one of these
    double limit;
    const char* unit;
};

Column column(const LogFormat& format, std::size_t i) {
    const std::size_t c = format.time_column ? i : i + 1;
    if (c == 0) return {kColumnNames[0], "t", HUGE_VAL, "s"};
    if (c <= 3) return {kColumnNames[c], "gw", kMaxGyroDps, "deg/s"};
    if (c <= 6) return {kColumnNames[c], "a", kMaxAccG, "g"};
    return {kColumnNames[c], "m", kMaxMagUnits, "units"};
}

std::string columns_text(const LogFormat& format) {
    return format.time_column ? kColumnsText : "gyroscope x y z, accelerometer x y z, magnetometer x y z";
}

bool names_columns(const std::vector<std::string>& fields, const LogFormat& format) {
    if (fields.size() != format.columns()) return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        double v = 0.0;
        if (fields[i].empty() || parse_number(fields[i], v)) return false;
        const char first = static_cast<char>(std::tolower(static_cast<unsigned char>(fields[i][0])));
        if (std::string(column(format, i).header_initials).find(first) == std::string::npos) return false;
    }
    return true;
}

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

CsvError::CsvError(std::size_t line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), detail_(message) {}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::size_t stop = comma == std::string::npos ? line.size() : comma;
        const std::size_t b = line.find_first_not_of(" \t", start);
        if (b == std::string::npos || b >= stop) {
            fields.emplace_back();
        } else {
            const std::size_t e = line.find_last_not_of(" \t", stop - 1);
            fields.push_back(line.substr(b, e - b + 1));
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

bool parse_number(const std::string& field, double& value) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

std::string quote_field(const std::string& field) {
    std::string out = "'";
    for (std::size_t i = 0; i < field.size() && i < kQuotedFieldMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(field[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    if (field.size() <= kQuotedFieldMax) return out + "'";
    return out + "...' (" + std::to_string(field.size()) + " characters)";
}

std::string format_bounded(double v, int decimals) {
    const std::string fixed = format_fixed(v, decimals);
    if (fixed.size() <= 20) return fixed;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

LineKind parse_log_line(const std::string& raw, std::size_t line, const LogFormat& format, bool header_allowed,
                        LogRow& row) {
    static const std::string bom = "\xEF\xBB\xBF";
    const bool has_bom = line == 1 && raw.compare(0, bom.size(), bom) == 0;
    const std::string& text = has_bom ? raw.substr(bom.size()) : raw;
    if (is_blank(text)) return LineKind::blank;
    const std::size_t expected = format.columns();
    // Counted before splitting, so a line of commas costs nothing more.
    const std::size_t found = static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    const char* const not_header = header_allowed ? " (nor is it a header naming the columns)" : "";
    if (found != expected) {
        throw CsvError(line, "expected " + std::to_string(expected) + " columns (" + columns_text(format) +
                                 "), found " + std::to_string(found) + not_header);
    }
    const std::vector<std::string> fields = split_fields(text);
    if (header_allowed && names_columns(fields, format)) return LineKind::header;
    double v[10];
    for (std::size_t i = 0; i < expected; ++i) {
        const Column c = column(format, i);
        const std::string where = "column " + std::to_string(i + 1) + " (" + c.name + ")";
        if (fields[i].empty()) throw CsvError(line, where + " is empty" + not_header);
        if (!parse_number(fields[i], v[i]))
            throw CsvError(line, where + ": " + quote_field(fields[i]) + " is not a finite number" + not_header);
        if (std::fabs(v[i]) > c.limit)
            throw CsvError(line, where + ": " + (fields[i].size() <= kQuotedFieldMax ? fields[i] : number_text(v[i])) +
                                     " is beyond +-" + number_text(c.limit) + " " + c.unit);
    }
    const double* p = format.time_column ? v + 1 : v;
    row.line = line;
    row.time = format.time_column ? v[0] : 0.0;
    row.gyro_dps = {p[0], p[1], p[2]};
    row.acc_g = {p[3], p[4], p[5]};
    row.mag = {p[6], p[7], p[8]};
    return LineKind::row;
}

SensorLogReader::SensorLogReader(std::istream& in, LogFormat format) : in_(in), format_(format) {}

bool SensorLogReader::next_line() {
    while (true) {
        if (pos_ == end_) {
            if (at_end_) return false;
            in_.read(buffer_, sizeof buffer_);
            end_ = static_cast<std::size_t>(in_.gcount());
            pos_ = 0;
            if (in_.bad()) throw CsvError(lines_.line_number() + 1, "read error");
            if (end_ == 0) {
                at_end_ = true;
                return lines_.finish();
            }
        }
        const LineSplitter::Event e = lines_.put(buffer_[pos_++]);
        if (e == LineSplitter::Event::line) return true;
        if (e == LineSplitter::Event::overflow)
            throw CsvError(lines_.line_number(), "line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    }
}

bool SensorLogReader::next(LogRow& row) {
    while (next_line()) {
        const LineKind kind = parse_log_line(lines_.text(), lines_.line_number(), format_, !seen_content_, row);
        if (kind == LineKind::blank) continue;
        seen_content_ = true;
        if (kind == LineKind::header) {
            had_header_ = true;
            continue;
        }
        return true;
    }
    return false;
}

std::string format_fixed(double v, int decimals) {
    char buf[400];  // room for 1e308 with its decimals
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // No "-0.000" for a value that rounds to zero.
    if (buf[0] == '-' && std::string(buf + 1).find_first_not_of("0.") == std::string::npos) return buf + 1;
    return buf;
}

}  // namespace rig
