/*
 * Integrates gyroscope rates into turns over short windows and measures how far a vector seen at a
 * window's end lies from where the turn would carry it. turn_windows supplies the windows,
 * VectorSeries the readings at arbitrary times, and prediction_mismatch joins the two. Rows and
 * sample times must be in ascending order throughout.
 */
#include "gyro_prediction.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace rig {

std::vector<TurnWindow> turn_windows(const std::vector<LogRow>& rows, const Vec3& signs, const Vec3& zero_dps,
                                     double length_s, double stride_s, double min_angle_rad) {
    std::vector<TurnWindow> out;
    const auto rate = [&](std::size_t k) { return kDegToRad * scale_axes(signs, rows[k].gyro_dps - zero_dps); };
    double next_start = rows.empty() ? 0.0 : rows.front().time;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].time < next_start) continue;
        next_start = rows[i].time + stride_s;
        Mat3 r;
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j].time - rows[i].time < length_s) {
            const double dt = rows[j + 1].time - rows[j].time;
            // The rates are in body axes, so each step's rotation multiplies on the right; the
            // mean of the two rates times dt is the trapezoid.
            r = r * rotation_from_vector((0.5 * dt) * (rate(j) + rate(j + 1)));
            ++j;
        }
        // Later starts would have even less data left, so the search ends here.
        if (rows[j].time - rows[i].time < length_s) break;
        if (rotation_angle(r) >= min_angle_rad) out.push_back({rows[i].time, rows[j].time, r});
    }
    return out;
}

VectorSeries::VectorSeries(std::vector<double> times, std::vector<Vec3> values)
    : times_(std::move(times)), values_(std::move(values)) {
    if (times_.empty() || times_.size() != values_.size()) throw std::invalid_argument("VectorSeries: no samples");
}

Vec3 VectorSeries::at(double t) const {
    if (t <= times_.front()) return values_.front();
    if (t >= times_.back()) return values_.back();
    // The clamps above put t strictly inside the times, so k is at least 1 and both neighbours
    // exist.
    const std::size_t k = static_cast<std::size_t>(std::upper_bound(times_.begin(), times_.end(), t) - times_.begin());
    const double t0 = times_[k - 1], t1 = times_[k];
    const double f = t1 > t0 ? (t - t0) / (t1 - t0) : 0.0;
    return values_[k - 1] + f * (values_[k] - values_[k - 1]);
}

// Both ends of the window only move forward, so the cost is linear in the samples. For a
// non-negative half width the window holds sample i itself, so hi - lo is at least 1.
std::vector<Vec3> moving_average(const std::vector<double>& times, const std::vector<Vec3>& values,
                                 double half_width_s) {
    std::vector<Vec3> out(values.size());
    Vec3 sum;
    std::size_t lo = 0, hi = 0;  // the window is [lo, hi)
    for (std::size_t i = 0; i < values.size(); ++i) {
        while (hi < values.size() && times[hi] <= times[i] + half_width_s) sum = sum + values[hi++];
        while (times[lo] < times[i] - half_width_s) sum = sum - values[lo++];
        out[i] = (1.0 / static_cast<double>(hi - lo)) * sum;
    }
    return out;
}

PredictionMismatch prediction_mismatch(const std::vector<TurnWindow>& windows, const VectorSeries& series, double lag_s,
                                       const LengthGate& gate) {
    PredictionMismatch m;
    double sum = 0.0;
    std::vector<double> distances;
    const auto off = [&](double n) {
        return gate.expected_norm > 0.0 && std::fabs(n - gate.expected_norm) > gate.tolerance;
    };
    for (const TurnWindow& w : windows) {
        const double a = w.t0 + lag_s, b = w.t1 + lag_s;
        if (a < series.first_time() || b > series.last_time()) continue;
        const Vec3 v0 = series.at(a), v1 = series.at(b);
        const double n0 = norm(v0), n1 = norm(v1);
        if (!(n0 > 0.0 && n1 > 0.0) || off(n0) || off(n1)) continue;
        // Both vectors are unit length, so |d| is the chord 2 sin(angle / 2): a 60 degree error
        // gives 1, whatever the sensor's units.
        const Vec3 d = (1.0 / n1) * v1 - (1.0 / n0) * (transpose(w.turn) * v0);
        sum += dot(d, d);
        distances.push_back(norm(d));
        ++m.count;
    }
    if (m.count > 0) {
        m.mean_sq = sum / static_cast<double>(m.count);
        // For an even count this is the upper of the middle two: of 4 distances, the third
        // smallest.
        const auto mid = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
        std::nth_element(distances.begin(), mid, distances.end());
        m.median = *mid;
    }
    return m;
}

}  // namespace rig
