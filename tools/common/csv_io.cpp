/*
 * Turns a character stream into LogRow values, with errors that carry the line number.
 * SensorLogReader::next asks next_line for a complete line, which is assembled byte by byte in a
 * LineSplitter, and passes it to parse_log_line, which leaves the field rules to
 * orvocall::LogLineReader. The reader's buffer position and end flag persist between calls, so
 * rows come one at a time without loading the whole log.
 */
#include "csv_io.h"

#include "log_line.h"

#include <cstdio>

namespace rig {

CsvError::CsvError(std::size_t line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), detail_(message) {}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        const std::size_t stop = comma == std::string::npos ? line.size() : comma;
        const std::size_t b = line.find_first_not_of(" \t", start);
        // The first non-blank lies at or past the comma, so the field is empty. This also catches
        // stop == 0, where stop - 1 below would wrap around. An empty line gives one empty field,
        // and "1," gives two.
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
    return orvocall::parse_number(field.data(), field.data() + field.size(), value);
}

std::string quote_field(const std::string& field) {
    char quoted[orvocall::kQuotedSize];
    orvocall::quote_bytes(field.data(), field.size(), quoted);
    return quoted;
}

// Switches to %.6g past 20 characters: 1e18 with 3 decimals would take 23, so it becomes "1e+18".
std::string format_bounded(double v, int decimals) {
    const std::string fixed = format_fixed(v, decimals);
    if (fixed.size() <= 20) return fixed;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// Writes row only when it returns LineKind::row; after a blank, a header or a throw, row keeps its
// earlier contents.
LineKind parse_log_line(const std::string& text, std::size_t line, const LogFormat& format, bool header_allowed,
                        LogRow& row) {
    orvocall::LogLineReader reader(format.time_column ? orvocall::LineColumns::time_first
                                                      : orvocall::LineColumns::no_time,
                                   header_allowed);
    orvocall::LogLine read;
    switch (reader.read(text.data(), text.size(), line, read)) {
    case orvocall::LineKind::blank:
        return LineKind::blank;
    case orvocall::LineKind::header:
        return LineKind::header;
    case orvocall::LineKind::bad:
        throw CsvError(line, reader.message());
    case orvocall::LineKind::row:
        break;
    }
    row.line = line;
    row.time = read.time;
    row.gyro_dps = read.gyro_dps;
    row.acc_g = read.acc_g;
    row.mag = read.mag;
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
                // The flag makes the end final: a last line without a terminator is delivered once
                // by finish(), and the next call returns false without reading the stream again.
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
        // Blank lines leave seen_content_ false, so a header may still follow them; after the
        // first header or row none is allowed.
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
    // The largest double has 309 integer digits, which leaves room for up to 88 decimals beside
    // the sign, point and terminator.
    char buf[400];  // room for 1e308 with its decimals
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // No "-0.000" for a value that rounds to zero.
    if (buf[0] == '-' && std::string(buf + 1).find_first_not_of("0.") == std::string::npos) return buf + 1;
    return buf;
}

}  // namespace rig
