/*
 * Turns lines of comma-separated text into checked rows of numbers, and writes result files under
 * a temporary name first. On the way in, the reader counts a line, cuts it with split_fields(),
 * converts the pieces with parse_number() and fills the row; a line that does not fit leaves as a
 * CsvError with that count. The output side is separate: text goes through stream() into the
 * partial file, and commit() has to follow the last write for the target to appear.
 */
#include "csv_io.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace rig {

namespace {

const char* const kColumnNames[kLogColumns] = {
    "time",  "gyroscope x", "gyroscope y", "gyroscope z", "accelerometer x", "accelerometer y",
    "accelerometer z", "magnetometer x", "magnetometer y", "magnetometer z"};

// An empty string counts as blank too, because nothing is found in it.
bool is_blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

} // namespace

CsvError::CsvError(std::size_t line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), detail_(message) {}

std::vector<std::string> split_fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        // The text "1,,2," gives four fields: "1", "", "2" and "". An empty line gives one empty
        // field, so callers may use element 0 without a size check.
        const std::size_t comma = line.find(',', start);
        std::string f = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t b = f.find_first_not_of(" \t");
        const std::size_t e = f.find_last_not_of(" \t");
        fields.push_back(b == std::string::npos ? std::string() : f.substr(b, e - b + 1));
        if (comma == std::string::npos) break;
        // After a trailing comma start equals line.size(), which substr() still accepts and
        // answers with an empty string.
        start = comma + 1;
    }
    return fields;
}

bool parse_number(const std::string& field, double& value) {
    const char* first = field.data();
    const char* last = field.data() + field.size();
    // std::from_chars does not take a leading plus sign, so it is stepped over here; a lone "+"
    // then fails as empty.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const auto result = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so "1.5x" is refused by the ptr test.
    // It does read "inf" and "nan", which isfinite() turns away. On false, value may already have
    // been overwritten.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

SensorLogReader::SensorLogReader(std::istream& in) : in_(in) {}

bool SensorLogReader::next(LogRow& row) {
    std::string text;
    while (std::getline(in_, text)) {
        // Blank lines and the header are counted as well, so the number in an error matches the
        // line in the file.
        ++line_;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (is_blank(text)) continue;
        const std::vector<std::string> fields = split_fields(text);
        double first = 0.0;
        // The header test applies to the first line that is not blank; further down, text in the
        // first column is an error.
        if (!seen_content_ && !parse_number(fields[0], first)) {
            seen_content_ = true;
            had_header_ = true;
            if (fields.size() != kLogColumns)
                throw CsvError(line_, "header has " + std::to_string(fields.size()) + " columns, expected " +
                                          std::to_string(kLogColumns));
            continue;
        }
        seen_content_ = true;
        if (fields.size() != kLogColumns)
            throw CsvError(line_, "expected " + std::to_string(kLogColumns) +
                                      " columns (time, gyroscope x y z, accelerometer x y z, "
                                      "magnetometer x y z), found " +
                                      std::to_string(fields.size()));
        // The values are collected here first, so row keeps its old content when a later column
        // throws.
        double v[kLogColumns];
        for (std::size_t i = 0; i < kLogColumns; ++i) {
            if (fields[i].empty())
                throw CsvError(line_, "column " + std::to_string(i + 1) + " (" + kColumnNames[i] + ") is empty");
            if (!parse_number(fields[i], v[i]))
                throw CsvError(line_, "column " + std::to_string(i + 1) + " (" + kColumnNames[i] + "): '" +
                                          fields[i] + "' is not a finite number");
        }
        row.line = line_;
        row.time = v[0];
        row.gyro_dps = {v[1], v[2], v[3]};
        row.acc_g = {v[4], v[5], v[6]};
        row.mag = {v[7], v[8], v[9]};
        return true;
    }
    // getline() fails alike at the end of input and on a device error; bad() tells them apart. The
    // line that could not be read is one past the last counted.
    if (in_.bad()) throw CsvError(line_ + 1, "read error");
    return false;
}

std::string format_fixed(double v, int decimals) {
    char buf[64];
    // With three decimals -0.0004 prints as "-0.000" and is returned as "0.000", while -0.0006
    // stays "-0.001".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // No "-0.000" for a value that rounds to zero.
    if (buf[0] == '-' && std::string(buf + 1).find_first_not_of("0.") == std::string::npos) return buf + 1;
    return buf;
}

// temp_ is built from the member path_, not from the parameter, which has been moved from by then;
// this relies on path_ being declared before temp_.
AtomicOutputFile::AtomicOutputFile(std::string path) : path_(std::move(path)), temp_(path_ + ".partial") {
    // Binary mode keeps line ends as written on every platform, and trunc drops what an
    // interrupted run left behind.
    out_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) throw std::runtime_error("cannot create " + temp_);
}

AtomicOutputFile::~AtomicOutputFile() {
    if (committed_) return;
    // Closed before removal, since some systems refuse to delete an open file.
    out_.close();
    std::remove(temp_.c_str());
}

void AtomicOutputFile::commit() {
    out_.flush();
    // The state is taken after the flush, when buffered bytes have been handed over, and before
    // close(), which can fail on its own. A throw from here leaves committed_ false, so the
    // destructor removes the partial file.
    const bool written = static_cast<bool>(out_);
    out_.close();
    if (!written || out_.fail()) throw std::runtime_error("cannot write " + temp_);
#ifdef _WIN32
    std::remove(path_.c_str()); // rename does not replace an existing file there
#endif
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) throw std::runtime_error("cannot rename " + temp_ + " to " + path_);
    committed_ = true;
}

} // namespace rig
