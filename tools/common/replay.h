// Replay of a recorded sensor log through Orvomath: CSV rows in, the
// tracked orientation and linear acceleration out as CSV.
#ifndef RIG_REPLAY_H
#define RIG_REPLAY_H

#include <cstddef>
#include <functional>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "log_row_timing.h"
#include "caller_names.h"
#include "rotation.h"

namespace rig {

struct ReplayOptions {
    // 0: sample times from the time column.
    double rate_hz = 0.0;
    // Longest gap between rows, seconds.
    double max_gap_s = kDefaultMaxGap;
    // Each logged axis is multiplied by its sign (+1 or -1) before use.
    Vec3 gyro_signs{1, 1, 1}, acc_signs{1, 1, 1}, mag_signs{1, 1, 1};
    CallerConfig caller;
};

// One library sample as the programs write it.
struct ReplaySample {
    double time = 0.0;  // s
    Orientation orientation;
    Vec3 gyro_bias_dps;  // bias offset learning found, degrees per second
};

struct ReplaySummary {
    std::size_t rows = 0;
    std::size_t samples = 0;
    std::size_t restarts = 0;  // gaps not filled
    double first_time = 0.0, last_time = 0.0;
    // Gyroscope bias that offset learning found, degrees per second.
    Vec3 gyro_bias_dps;
    Orientation last;
    // Samples whose accelerometer or magnetometer reading the conditioning replaced.
    std::size_t acc_replaced = 0, mag_replaced = 0;
};

// A problem with the input or output, its message ready for the user.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logged rows -> axis signs -> timing -> driver -> Orvomath, one callback
// per library sample. Throws CsvError from the timing, and ReplayError
// naming the row when the library gives a non-finite orientation.
class ReplayPipeline {
public:
    using Sink = std::function<void(const ReplaySample&)>;
    ReplayPipeline(const ReplayOptions& options, Sink sink, bool live = false);
    void push(const LogRow& logged);
    const ReplaySummary& summary() const { return summary_; }

private:
    void run(const TimedSample& s);

    ReplayOptions options_;
    Sink sink_;
    Caller caller_;
    LogTiming timing_;
    ReplaySummary summary_;
    std::size_t line_ = 0;
};

// The columns written, one line.
std::string replay_header();
// One output line, with its line end.
std::string format_replay_row(const ReplaySample& s);

// Reads the whole log from `in` and writes the header and one line per
// library sample to `out`. Throws CsvError for malformed input, ReplayError
// for a log without samples or output that cannot be written.
ReplaySummary replay_stream(std::istream& in, std::ostream& out, const ReplayOptions& options);

// The same between files; the output file appears only when the whole log
// has been replayed (an existing one is left alone on error). Output "-" is
// standard output. Input and output may not be the same file. Errors are
// ReplayError with the file and line named.
ReplaySummary replay_file(const std::string& input_path, const std::string& output_path, const ReplayOptions& options);

}  // namespace rig

#endif
