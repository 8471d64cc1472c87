/*
 * Finds which of eight axis flips best agrees with the gyroscope's turns, and the signs that
 * gravity at rest implies. Both scoring functions run each candidate through prediction_mismatch
 * and store its median; rank then picks the lowest. One flips the gyroscope's rates against a
 * fixed vector, the other flips the vector against fixed windows.
 */
#include "axis_signs.h"

#include <cmath>
#include <limits>

namespace rig {

namespace {

void rank(SignScores& s) {
    s.best = 0;
    // Strict < leaves a tie with the lower index, so of two opposite vectors that score the same,
    // the one with x = 1 wins.
    for (std::size_t k = 1; k < 8; ++k)
        if (s.score[k] < s.score[s.best]) s.best = k;
    const Vec3& b = sign_candidates()[s.best];
    s.runner_up = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < 8; ++k) {
        const Vec3& c = sign_candidates()[k];
        const bool same = c.x == b.x && c.y == b.y && c.z == b.z;
        const bool negated = c.x == -b.x && c.y == -b.y && c.z == -b.z;
        if (!same && !negated && s.score[k] < s.runner_up) s.runner_up = s.score[k];
    }
}

}  // namespace

const std::array<Vec3, 8>& sign_candidates() {
    static const std::array<Vec3, 8> c{Vec3{1, 1, 1},  Vec3{1, 1, -1},  Vec3{1, -1, 1},  Vec3{1, -1, -1},
                                       Vec3{-1, 1, 1}, Vec3{-1, 1, -1}, Vec3{-1, -1, 1}, Vec3{-1, -1, -1}};
    return c;
}

AccSigns acc_signs_at_rest(const Vec3& a) {
    AccSigns s;
    const double n = norm(a);
    s.gravity_along_z = n > 0.0 ? std::fabs(a.z) / n : 0.0;
    // A reading with z = 0.98 gives signs (1, -1, -1), a half turn about x; flipping z alone would
    // mirror the frame.
    const double sz = a.z > 0.0 ? -1.0 : 1.0;
    s.signs = {1.0, sz, sz};
    return s;
}

SignScores score_gyro_signs(const std::vector<LogRow>& rows, const Vec3& zero_dps, const VectorSeries& vector,
                            const LengthGate& gate) {
    SignScores s;
    for (std::size_t k = 0; k < 8; ++k) {
        // The windows are rebuilt for each candidate because the signs change the integrated turn.
        const std::vector<TurnWindow> w = turn_windows(rows, sign_candidates()[k], zero_dps, kSignWindowSeconds,
                                                       kTurnWindowStride, kTurnWindowMinAngle);
        const PredictionMismatch m = prediction_mismatch(w, vector, 0.0, gate);
        // With no windows the median stays 0, which would win, so infinity ranks the candidate
        // last.
        s.score[k] = m.count > 0 ? m.median : std::numeric_limits<double>::infinity();
        if (k == 0) s.windows = m.count;
    }
    rank(s);
    return s;
}

SignScores score_vector_signs(const std::vector<TurnWindow>& windows, const std::vector<double>& times,
                              const std::vector<Vec3>& values) {
    SignScores s;
    for (std::size_t k = 0; k < 8; ++k) {
        std::vector<Vec3> signed_values;
        signed_values.reserve(values.size());
        for (const Vec3& v : values) signed_values.push_back(scale_axes(sign_candidates()[k], v));
        const PredictionMismatch m = prediction_mismatch(windows, VectorSeries(times, std::move(signed_values)), 0.0);
        s.score[k] = m.count > 0 ? m.median : std::numeric_limits<double>::infinity();
        s.windows = m.count;
    }
    rank(s);
    return s;
}

}  // namespace rig
