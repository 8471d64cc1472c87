// The accelerometer's scale: from its magnitude at rest, and per axis
// (with its offset) when the still moments cover enough attitudes.
#ifndef RIG_ACC_SETUP_H
#define RIG_ACC_SETUP_H

#include <vector>

#include "csv_io.h"
#include "field_fit.h"
#include "rest_finder.h"

namespace rig {

struct AccSetup {
    double rest_magnitude_g = 0.0;  // mean |reading| over all rests
    // Ellipsoid with the board's axes over the near-still rows.
    FieldFit axis_fit;
    double axis_span = 0.0;  // axis_span() of those rows around zero
    std::size_t still_rows = 0;
    bool per_axis = false;  // the axis fit is used
    // Factor per axis (the board's axes) that makes gravity read 1 g.
    Vec3 scale{1, 1, 1};
    Vec3 offset_g;  // from the axis fit, reported only
};

// Both ends of every axis must have been seen this far (axis_span) for the
// per-axis scale; a seated head does not turn upside down, so it gets the
// single scale of its rests.
constexpr double kMinAccAxisSpan = 1.5;

// The accelerometer (mean over 0.1 s) at rows that feel gravity alone: rate
// below 30 deg/s, and the mean changing across 0.1 s by under 0.005 g more
// than the turn explains.
std::vector<Vec3> near_still_acc(const std::vector<LogRow>& rows, const Vec3& gyro_zero_dps);

AccSetup estimate_acc(const std::vector<LogRow>& rows, const RestReport& rests, const Vec3& gyro_zero_dps);

}  // namespace rig

#endif
