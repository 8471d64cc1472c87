#include "acc_setup.h"

#include <cmath>

#include "gyro_prediction.h"

namespace rig {

std::vector<Vec3> near_still_acc(const std::vector<LogRow>& rows, const Vec3& gyro_zero_dps) {
    std::vector<double> times;
    std::vector<Vec3> acc;
    for (const LogRow& r : rows) {
        times.push_back(r.time);
        acc.push_back(r.acc_g);
    }
    // Means over 0.1 s before and after each row, so noise does not hide a still moment.
    const std::vector<Vec3> mean = moving_average(times, acc, 0.05);
    const VectorSeries smooth(times, mean);
    std::vector<Vec3> out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double t = rows[i].time;
        if (t - 0.05 < times.front() || t + 0.05 > times.back()) continue;
        const double rate = norm(rows[i].gyro_dps - gyro_zero_dps);
        if (rate >= 30.0) continue;
        // Turning moves gravity by rate * 0.1 s; more than that is the
        // head's own acceleration.
        if (norm(smooth.at(t + 0.05) - smooth.at(t - 0.05)) >= 0.005 + rate * kDegToRad * 0.1) continue;
        out.push_back(mean[i]);
    }
    return out;
}

AccSetup estimate_acc(const std::vector<LogRow>& rows, const RestReport& rests, const Vec3& gyro_zero_dps) {
    AccSetup a;
    double sum = 0.0;
    std::size_t n = 0;
    for (const RestSegment& r : rests.rests)
        for (std::size_t i = r.begin; i < r.end; ++i) {
            sum += norm(rows[i].acc_g);
            ++n;
        }
    a.rest_magnitude_g = n > 0 ? sum / static_cast<double>(n) : 0.0;
    // No gravity at the rest, no scale: not a number, which no tracker takes.
    const double k = a.rest_magnitude_g > 0.0 ? 1.0 / a.rest_magnitude_g : std::nan("");
    a.scale = {k, k, k};
    const std::vector<Vec3> still = near_still_acc(rows, gyro_zero_dps);
    a.still_rows = still.size();
    // The span around zero: an offset is small against gravity, and a fit
    // of a small cap of directions has no trustworthy centre to measure from.
    a.axis_span = axis_span(still, Vec3{});
    if (a.axis_span >= kMinAccAxisSpan) a.axis_fit = fit_axis_ellipsoid(still);
    if (a.axis_fit.ok) {
        {
            a.per_axis = true;
            a.offset_g = a.axis_fit.centre;
            const Mat3& c = a.axis_fit.correction;
            const double r = a.axis_fit.radius;
            a.scale = {c.m[0][0] / r, c.m[1][1] / r, c.m[2][2] / r};
        }
    }
    return a;
}

}  // namespace rig
