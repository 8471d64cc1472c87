#include "gyro_setup.h"

#include <algorithm>
#include <cmath>

namespace rig {

Vec3 zero_level_for(const Vec3& zero_dps, double sensitivity) {
    // The caller's increment is (offset - reading) with the reading at the
    // nominal zero level minus sensitivity / 1000 * rate, so an offset of
    // nominal - sensitivity / 1000 * zero cancels the resting rate.
    const double k = sensitivity / 1000.0;
    return {kNominalZeroLevel - k * zero_dps.x, kNominalZeroLevel - k * zero_dps.y, kNominalZeroLevel - k * zero_dps.z};
}

GyroSetup estimate_gyro(const std::vector<LogRow>& rows, const RestSegment& rest, double band_sigmas) {
    GyroSetup g;
    const RowStats s = row_stats(rows, rest.begin, rest.end);
    g.zero_dps = s.gyro_mean;
    g.noise_dps = s.gyro_sd;

    // Means over the library's 1/125 s periods, then the spread of the
    // change over two periods (consecutive periods only).
    const double period = 1.0 / 125.0;
    std::vector<Vec3> means;
    std::vector<long> slot_of;
    long slot = 0;
    for (std::size_t i = rest.begin; i < rest.end;) {
        const double end = rows[rest.begin].time + static_cast<double>(slot + 1) * period;
        Vec3 sum;
        std::size_t n = 0;
        while (i < rest.end && rows[i].time < end) {
            sum = sum + rows[i].gyro_dps;
            ++n;
            ++i;
        }
        if (n > 0) {
            means.push_back((1.0 / static_cast<double>(n)) * sum);
            slot_of.push_back(slot);
        }
        ++slot;
    }
    Vec3 sq;
    std::size_t count = 0;
    for (std::size_t k = 2; k < means.size(); ++k) {
        if (slot_of[k] - slot_of[k - 2] != 2) continue;
        const Vec3 d = means[k] - means[k - 2];
        sq = sq + scale_axes(d, d);
        ++count;
    }
    if (count > 1) {
        const double n = static_cast<double>(count);
        g.step_noise_dps = {std::sqrt(sq.x / n), std::sqrt(sq.y / n), std::sqrt(sq.z / n)};
    } else {
        // Rows further apart than two periods: the change of two rows.
        g.step_noise_dps = std::sqrt(2.0) * g.noise_dps;
    }

    const double worst = std::max({g.step_noise_dps.x, g.step_noise_dps.y, g.step_noise_dps.z});
    // 1.5 steps = band, one step = 4/1023 offset units = 4/1023 * 1000 / sensitivity deg/s.
    const double band = band_sigmas * worst;
    double sens = band > 0.0 ? 1.5 * kOffsetUnitsPerConverterStep * 1000.0 / band : kMaxSensitivity;
    // Two significant digits.
    const double p = std::pow(10.0, std::floor(std::log10(sens)) - 1.0);
    sens = std::round(sens / p) * p;
    g.sensitivity = std::clamp(sens, kMinSensitivity, kMaxSensitivity);
    return g;
}

}  // namespace rig
