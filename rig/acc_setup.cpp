/*
 * Derives accelerometer scale and offset from logged rows. A uniform scale comes first, from the
 * mean magnitude over the rest segments. An ellipsoid fitted to the nearly still rows then
 * replaces it, if the fit succeeds and spans enough of the axes.
 */
#include "acc_setup.h"

#include <cmath>

namespace rig {

// Rows must be in time order, since lo and hi only move forward, bounding the rows within 0.05 of
// row i.
std::vector<Vec3> near_still_acc(const std::vector<LogRow>& rows, const Vec3& gyro_zero_dps) {
    std::vector<Vec3> out;
    std::size_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        while (rows[i].time - rows[lo].time > 0.05) ++lo;
        while (hi + 1 < rows.size() && rows[hi + 1].time - rows[i].time <= 0.05) ++hi;
        // A row needs a neighbour on both sides, so the first and last rows never qualify.
        if (lo == i || hi == i) continue;
        if (norm(rows[i].gyro_dps - gyro_zero_dps) >= 20.0) continue;
        if (norm(rows[hi].acc_g - rows[lo].acc_g) >= 0.02) continue;
        out.push_back(rows[i].acc_g);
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
    // Without rest rows the scale keeps its default; a mean of 1.25 gives 0.8.
    if (a.rest_magnitude_g > 0.0) {
        const double k = 1.0 / a.rest_magnitude_g;
        a.scale = {k, k, k};
    }
    const std::vector<Vec3> still = near_still_acc(rows, gyro_zero_dps);
    a.still_rows = still.size();
    a.axis_fit = fit_axis_ellipsoid(still);
    if (a.axis_fit.ok) {
        a.axis_span = axis_span(still, a.axis_fit.centre);
        if (a.axis_span >= kMinAccAxisSpan) {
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
