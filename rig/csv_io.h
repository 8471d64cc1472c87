// CSV of sensor logs: reading rows with line-numbered errors, and writing
// an output file that appears only when complete.
#ifndef RIG_CSV_IO_H
#define RIG_CSV_IO_H

#include <cstddef>
#include <fstream>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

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

constexpr std::size_t kLogColumns = 10;

// Reads rows one at a time. A first line whose first field is not a number
// is a header (of ten columns) and is skipped; blank lines are skipped; fields may carry
// spaces around them; CR LF line ends are accepted. Anything else that is not
// ten finite numbers throws CsvError naming the line.
class SensorLogReader {
public:
    explicit SensorLogReader(std::istream& in);
    // False at the end of the input.
    bool next(LogRow& row);
    bool had_header() const { return had_header_; }

private:
    std::istream& in_;
    std::size_t line_ = 0;
    bool had_header_ = false;
    bool seen_content_ = false;
};

// Splits one line at commas (no quoting) and trims spaces and tabs.
std::vector<std::string> split_fields(const std::string& line);

// A whole finite number, or false.
bool parse_number(const std::string& field, double& value);

// Fixed-point text with the given number of decimals.
std::string format_fixed(double v, int decimals);

// Writes into "<path>.partial" beside the target and renames it to the
// target on commit(); destroying it uncommitted removes the partial file, so
// an earlier file at the target stays as it was.
class AtomicOutputFile {
public:
    explicit AtomicOutputFile(std::string path); // throws std::runtime_error
    ~AtomicOutputFile();
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    std::ostream& stream() { return out_; }
    void commit(); // throws std::runtime_error
    const std::string& temp_path() const { return temp_; }

private:
    std::string path_, temp_;
    std::ofstream out_;
    bool committed_ = false;
};

} // namespace rig

#endif
