/*
 * Fits the magnetometer's corrections and then measures the field they leave. fit_magnetometer
 * goes from the simple model to the richer one and returns as soon as a stage fails, so the flags
 * in MagSetup decide which fit used() hands out. field_geometry takes such a fit with the axis
 * signs and reduces the rows to medians, which a few disturbed rows hardly move.
 */
#include "mag_setup.h"

#include <algorithm>
#include <cmath>

#include "linear_fit.h"

namespace rig {

MagSetup fit_magnetometer(const std::vector<LogRow>& rows) {
    MagSetup m;
    std::vector<Vec3> readings;
    readings.reserve(rows.size());
    for (const LogRow& r : rows) readings.push_back(r.mag);
    m.sphere = fit_sphere(readings);
    if (!m.sphere.ok) return m;
    // Principal spread: eigenvalues of the readings' covariance.
    Vec3 mean;
    for (const Vec3& p : readings) mean = mean + p;
    mean = (1.0 / static_cast<double>(readings.size())) * mean;
    Mat3 cov{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    for (const Vec3& q : readings) {
        const Vec3 d = q - mean;
        const double u[3] = {d.x, d.y, d.z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) cov.m[i][j] += u[i] * u[j] / static_cast<double>(readings.size());
    }
    m.spread = std::sqrt(std::max(0.0, symmetric_eigen(cov).values.x)) / m.sphere.radius;
    m.hard_iron = m.spread >= kMinHardIronSpread && m.sphere.rms <= kMaxFitRms * m.sphere.radius;
    if (!m.hard_iron) return m;
    m.coverage = direction_coverage(readings, m.sphere.centre);
    if (m.coverage >= kMinSoftIronCoverage) {
        m.ellipsoid = fit_ellipsoid(readings);
        m.soft_iron = m.ellipsoid.ok;
    }
    return m;
}

FieldGeometry field_geometry(const std::vector<LogRow>& rows, const FieldFit& fit, const Vec3& acc_signs,
                             const Vec3& mag_signs, const Vec3& gyro_zero_dps) {
    FieldGeometry g;
    std::vector<double> strength, dip;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LogRow& r = rows[i];
        const Vec3 m = scale_axes(mag_signs, apply_fit(fit, r.mag));
        strength.push_back(norm(m));
        // The strength above counts every row; only the dip needs slow turning and a reading near
        // 1 g.
        if (norm(r.gyro_dps - gyro_zero_dps) >= 20.0) continue;
        // Down is against the accelerometer's reading.
        const Vec3 a = scale_axes(acc_signs, r.acc_g);
        const double na = norm(a), nm = norm(m);
        if (!(na > 0.0 && nm > 0.0) || std::fabs(na - 1.0) > 0.1) continue;
        // With a = (0, 0, -1) and m = (0.5, 0, 0.866) the dot product is -0.866, so the dip is 60
        // deg. The clamp keeps rounding from taking asin out of its domain.
        dip.push_back(std::asin(std::clamp(-dot(a, m) / (na * nm), -1.0, 1.0)) * kRadToDeg);
    }
    // Sorts v in place and truncates the index: the median of four values is the second. v must
    // not be empty, as size() - 1 would wrap.
    const auto at = [](std::vector<double>& v, double q) {
        std::sort(v.begin(), v.end());
        return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    if (!strength.empty()) g.strength = at(strength, 0.5);
    g.rows = dip.size();
    if (!dip.empty()) {
        g.dip_deg = at(dip, 0.5);
        g.dip_spread_deg = 0.5 * (at(dip, 0.75) - at(dip, 0.25));
    }
    return g;
}

}  // namespace rig
