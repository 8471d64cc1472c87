/*
 * Cuts the log into short blocks, measures each with row_stats and judges them against limits
 * drawn from the log's own quietest blocks, so no noise figure for the sensor is needed
 * beforehand. Neighbouring rest blocks are then joined, runs that are too short are dropped and
 * the longest is marked. Too few blocks, or no quiet ones, give a report without rests.
 */
#include "rest_finder.h"

#include <algorithm>
#include <cmath>

namespace rig {

namespace {

struct Block {
    std::size_t begin, end;
    double gyro_spread, acc_spread;
    Vec3 gyro_mean;
    bool rest = false;
};

double rms3(const Vec3& v) { return std::sqrt((v.x * v.x + v.y * v.y + v.z * v.z) / 3.0); }

// The value at fraction q of the sorted values.
double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    // The index is truncated: of 20 values, q = 0.1 gives 1.9 and so the second smallest. v must
    // not be empty.
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

RowStats row_stats(const std::vector<LogRow>& rows, std::size_t begin, std::size_t end) {
    RowStats s;
    const double n = static_cast<double>(end - begin);
    if (end <= begin) return s;
    Vec3 g2, a2;
    for (std::size_t i = begin; i < end; ++i) {
        const LogRow& r = rows[i];
        s.gyro_mean = s.gyro_mean + r.gyro_dps;
        s.acc_mean = s.acc_mean + r.acc_g;
        s.mag_mean = s.mag_mean + r.mag;
        g2 = g2 + scale_axes(r.gyro_dps, r.gyro_dps);
        a2 = a2 + scale_axes(r.acc_g, r.acc_g);
    }
    s.gyro_mean = (1.0 / n) * s.gyro_mean;
    s.acc_mean = (1.0 / n) * s.acc_mean;
    s.mag_mean = (1.0 / n) * s.mag_mean;
    // Variance as mean square less squared mean: readings 1 and 3 give 5 - 4 = 1. Rounding can
    // bring it just below zero, which max() keeps from the square root.
    const auto sd = [n](const Vec3& sq, const Vec3& mean) {
        const Vec3 v = (1.0 / n) * sq - scale_axes(mean, mean);
        return Vec3{std::sqrt(std::max(0.0, v.x)), std::sqrt(std::max(0.0, v.y)), std::sqrt(std::max(0.0, v.z))};
    };
    s.gyro_sd = sd(g2, s.gyro_mean);
    s.acc_sd = sd(a2, s.acc_mean);
    return s;
}

RestReport find_rests(const std::vector<LogRow>& rows) {
    RestReport report;
    std::vector<Block> blocks;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j].time - rows[i].time < kRestBlockSeconds) ++j;
        // Blocks of one or two rows are left out; the gap also stops rests from joining across
        // them.
        if (j - i >= 3) {
            const RowStats s = row_stats(rows, i, j);
            blocks.push_back({i, j, rms3(s.gyro_sd), rms3(s.acc_sd), s.gyro_mean});
        }
        i = j;
    }
    report.longest = 0;
    if (blocks.size() < 4) return report;

    // The quietest tenth of the blocks sets the noise level; a block is at
    // rest when it is within a few times that and its mean rate is the
    // quiet blocks' (a slow steady turn has a quiet gyroscope too).
    std::vector<double> g, a;
    for (const Block& b : blocks) {
        g.push_back(b.gyro_spread);
        a.push_back(b.acc_spread);
    }
    const double g_ref = quantile(g, 0.1), a_ref = quantile(a, 0.1);
    // The added constants keep the limits above zero when the quietest blocks do not vary at all.
    // With g_ref 0.04 the limit is 0.11 and rate_limit below becomes 0.53 deg/s.
    report.gyro_spread_limit = 2.5 * g_ref + 0.01;
    report.acc_spread_limit = 2.5 * a_ref + 0.001;
    std::vector<double> mx, my, mz;
    for (const Block& b : blocks)
        if (b.gyro_spread <= g_ref && b.acc_spread <= report.acc_spread_limit) {
            mx.push_back(b.gyro_mean.x);
            my.push_back(b.gyro_mean.y);
            mz.push_back(b.gyro_mean.z);
        }
    // Empty when every block with a quiet enough gyroscope has a noisy accelerometer.
    if (mx.empty()) return report;
    const Vec3 quiet_rate{quantile(mx, 0.5), quantile(my, 0.5), quantile(mz, 0.5)};
    report.rate_limit = 3.0 * report.gyro_spread_limit + 0.2;
    for (Block& b : blocks)
        b.rest = b.gyro_spread <= report.gyro_spread_limit && b.acc_spread <= report.acc_spread_limit &&
                 norm(b.gyro_mean - quiet_rate) <= report.rate_limit;

    for (std::size_t k = 0; k < blocks.size();) {
        if (!blocks[k].rest) {
            ++k;
            continue;
        }
        std::size_t e = k;
        while (e + 1 < blocks.size() && blocks[e + 1].rest && blocks[e + 1].begin == blocks[e].end) ++e;
        // end_s is the last row's time, so at 100 rows/s four full blocks last 0.99 s and fall
        // short of the minimum; five pass.
        RestSegment seg{blocks[k].begin, blocks[e].end, rows[blocks[k].begin].time, rows[blocks[e].end - 1].time};
        if (seg.duration() >= kMinRestSeconds) report.rests.push_back(seg);
        k = e + 1;
    }
    report.longest = report.rests.size();
    // Only a strictly longer rest replaces the one held, so the first of equals wins.
    for (std::size_t k = 0; k < report.rests.size(); ++k)
        if (report.longest == report.rests.size() ||
            report.rests[k].duration() > report.rests[report.longest].duration())
            report.longest = k;
    return report;
}

}  // namespace rig
