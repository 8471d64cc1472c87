// Replay of a recorded sensor log through Orvomath: CSV rows in, the
// tracked orientation and linear acceleration out as CSV.
#ifndef RIG_REPLAY_H
#define RIG_REPLAY_H

#include <cstddef>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "log_timing.h"
#include "orvo_caller.h"
#include "rotation.h"

namespace rig {

struct ReplayOptions {
    // 0: sample times from the time column.
    double rate_hz = 0.0;
    Timing timing = Timing::resample;
    // Each logged axis is multiplied by its sign (+1 or -1) before use.
    Vec3 gyro_signs{1, 1, 1}, acc_signs{1, 1, 1}, mag_signs{1, 1, 1};
    CallerConfig caller;
};

struct ReplaySummary {
    std::size_t rows = 0;
    std::size_t samples = 0;
    double first_time = 0.0, last_time = 0.0;
    // Gyroscope bias that offset learning found, degrees per second.
    Vec3 gyro_bias_dps;
    Orientation last;
};

// A problem with the input or output, its message ready for the user.
class ReplayError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The columns written, one line.
std::string replay_header();

// Reads the whole log from `in` and writes the header and one line per
// library sample to `out`. Throws CsvError for malformed input and
// ReplayError for a log without samples.
ReplaySummary replay_stream(std::istream& in, std::ostream& out, const ReplayOptions& options);

// The same between files; the output file appears only when the whole log
// has been replayed (an existing one is left alone on error). Output "-" is
// standard output. Errors are ReplayError with the file and line named.
ReplaySummary replay_file(const std::string& input_path, const std::string& output_path,
                          const ReplayOptions& options);

} // namespace rig

#endif
