// Axis signs that turn a board's axes into the library's (x forward,
// y right, z down): gravity down at rest, and each sensor turning with the
// gyroscope as a right-handed frame does.
#ifndef RIG_AXIS_SIGNS_H
#define RIG_AXIS_SIGNS_H

#include <array>
#include <vector>

#include "csv_io.h"
#include "gyro_prediction.h"

namespace rig {

// The eight sign vectors, (1, 1, 1) first.
const std::array<Vec3, 8>& sign_candidates();

// Accelerometer signs from its mean reading at rest with the head level:
// z so that gravity reads along -z, x kept, y so that the frame keeps its
// handedness (the board's own axes are taken as right-handed). gravity_along_z
// is the share of the reading along the board's z axis (1 when level).
struct AccSigns {
    Vec3 signs;
    double gravity_along_z = 0.0;
};
AccSigns acc_signs_at_rest(const Vec3& acc_rest_mean);

// The score of each candidate sign vector (lower is better): the median of
// the gyroscope's prediction mismatch of a world-fixed vector (robust to the
// windows where the head's own acceleration or a disturbance adds to it),
// and how many windows it used.
struct SignScores {
    std::array<double, 8> score{};
    std::size_t windows = 0;
    std::size_t best = 0;
    // Best score among the candidates that are not the best one or its
    // negation (a vector sensor's readings and their negation turn alike).
    double runner_up = 0.0;
};

// The gyroscope's signs against a vector already in the library's axes.
SignScores score_gyro_signs(const std::vector<LogRow>& rows, const Vec3& zero_dps, const VectorSeries& vector,
                            const LengthGate& gate);

// A vector sensor's signs against windows of the gyroscope in the library's
// axes; values are the sensor's readings (offset removed) at times.
SignScores score_vector_signs(const std::vector<TurnWindow>& windows, const std::vector<double>& times,
                              const std::vector<Vec3>& values);

// Windows the sign searches use: 1 s every 0.02 s, turning at least 10
// degrees; the delay search uses 0.25 s windows.
constexpr double kSignWindowSeconds = 1.0;
constexpr double kTurnWindowSeconds = 0.25;
constexpr double kTurnWindowStride = 0.02;
constexpr double kTurnWindowMinAngle = 10.0 * kDegToRad;

}  // namespace rig

#endif
