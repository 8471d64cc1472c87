// Where a sensor log is at rest: blocks of about a quarter second whose
// gyroscope and accelerometer stay as quiet as the log's quietest blocks.
#ifndef RIG_REST_FINDER_H
#define RIG_REST_FINDER_H

#include <cstddef>
#include <vector>

#include "csv_io.h"

namespace rig {

// Rows [begin, end) of one rest.
struct RestSegment {
    std::size_t begin = 0, end = 0;
    double start_s = 0.0, end_s = 0.0;
    double duration() const { return end_s - start_s; }
};

struct RestReport {
    std::vector<RestSegment> rests;  // in time order, each at least min_rest_s long
    // Index into rests of the longest one; rests.size() when there is none.
    std::size_t longest = 0;
    // Limits a block met to count as rest: spread of the gyroscope
    // (deg/s, RMS over the axes of each axis's standard deviation), of the
    // accelerometer (g), and distance of the block's mean rate from the
    // quietest blocks' (deg/s).
    double gyro_spread_limit = 0.0, acc_spread_limit = 0.0, rate_limit = 0.0;
};

constexpr double kRestBlockSeconds = 0.25;
constexpr double kMinRestSeconds = 1.0;

RestReport find_rests(const std::vector<LogRow>& rows);

// Mean and standard deviation of the rows' gyroscope, accelerometer over
// rows [begin, end).
struct RowStats {
    Vec3 gyro_mean, gyro_sd, acc_mean, acc_sd, mag_mean;
};
RowStats row_stats(const std::vector<LogRow>& rows, std::size_t begin, std::size_t end);

}  // namespace rig

#endif
