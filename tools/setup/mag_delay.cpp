/*
 * Finds the lag at which the gyroscope best predicts the vector sensor. estimate_delay keeps the
 * windows that fit every lag, scores a grid of lags by mean squared mismatch and refines the best
 * grid point with a parabola. The result's ok stays false when there are too few windows or the
 * best lag lies on the edge of the range.
 */
#include "mag_delay.h"

#include <cmath>

namespace rig {

DelayEstimate estimate_delay(const std::vector<TurnWindow>& windows, const VectorSeries& series,
                             const LengthGate& gate) {
    DelayEstimate d;
    // Only windows that every lag can use, so the scores compare alike.
    std::vector<TurnWindow> usable;
    for (const TurnWindow& w : windows)
        if (w.t0 + kMinDelaySearch >= series.first_time() && w.t1 + kMaxDelaySearch <= series.last_time())
            usable.push_back(w);
    d.windows = prediction_mismatch(usable, series, 0.0, gate).count;
    if (d.windows < kMinDelayWindows) return d;

    // Rounded, not truncated: 0.5 / 0.001 may come out just under 500, which would drop the last
    // lag.
    const int steps = static_cast<int>(std::lround((kMaxDelaySearch - kMinDelaySearch) / kDelaySearchStep));
    std::vector<double> score(static_cast<std::size_t>(steps) + 1);
    std::size_t best = 0;
    for (int k = 0; k <= steps; ++k) {
        const double lag = kMinDelaySearch + k * kDelaySearchStep;
        score[static_cast<std::size_t>(k)] = prediction_mismatch(usable, series, lag, gate).mean_sq;
        if (score[static_cast<std::size_t>(k)] < score[best]) best = static_cast<std::size_t>(k);
    }
    d.mismatch_at_zero = std::sqrt(prediction_mismatch(usable, series, 0.0, gate).mean_sq);
    d.mismatch_at_delay = std::sqrt(score[best]);
    double lag = kMinDelaySearch + static_cast<double>(best) * kDelaySearchStep;
    if (best == 0 || best == score.size() - 1) {
        d.delay_s = lag;
        return d;  // at the edge: no minimum inside
    }
    // A parabola through the minimum and its neighbours.
    const double a = score[best - 1], b = score[best], c = score[best + 1];
    const double den = a - 2.0 * b + c;
    // With scores 4, 1, 2 den is 4 and the lag moves 0.25 of a step towards the lower neighbour.
    // den is 0 when the three are equal, and the grid point then stands.
    if (den > 0.0) lag += 0.5 * (a - c) / den * kDelaySearchStep;
    d.delay_s = lag;
    d.ok = true;
    return d;
}

}  // namespace rig
