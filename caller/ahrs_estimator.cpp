#include "ahrs_estimator.h"

#include <stdexcept>

namespace orvocall {

OrvoAhrsEstimator::OrvoAhrsEstimator(const CallerConfig& config) : use_mag_(config.ahrs.use_mag) {
    OrvoAhrsParams params = config.ahrs.params;
    params.gyro_unit = ORVOAHRS_GYRO_DEG_S;
    // A lag the user set (orvo_setup measures it) is the conditioning's to
    // compensate; the estimator then takes the field as it comes. Unset, the
    // estimator finds it.
    if (config.conditioning.mag_delay_s > 0.0) params.mag_delay_s = 0.0;
    if (orvoahrs_init(&ahrs_, &params, 1.0 / 125.0) != 0)
        throw std::invalid_argument("orvoahrs: a parameter is out of the estimator's range");
}

Orientation OrvoAhrsEstimator::step(const ImuSample& s) {
    const double gyro[3] = {s.gyro_dps.x, s.gyro_dps.y, s.gyro_dps.z};
    const double acc[3] = {s.acc_g.x, s.acc_g.y, s.acc_g.z};
    const double mag[3] = {s.mag.x, s.mag.y, s.mag.z};
    // A period of 0 or below is skipped by the library, as a gap.
    const double dt = s.period_scale > 0.0 ? s.period_scale / 125.0 : -1.0;
    if (dt > 0.0) orvoahrs_update(&ahrs_, gyro, acc, use_mag_ ? mag : nullptr, dt);

    Orientation o;
    orvoahrs_euler(&ahrs_, &o.roll, &o.pitch, &o.yaw);
    o.heading_abs = o.yaw;
    // Linear acceleration in world axes, gravity removed: R f + (0, 0, 1) g
    // (a resting device's specific force turns into (0, 0, -1)).
    double q[4];
    orvoahrs_quaternion(&ahrs_, q);
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    const Vec3& f = s.acc_g;
    o.loc_acc.x = (1 - 2 * (y * y + z * z)) * f.x + 2 * (x * y - w * z) * f.y + 2 * (x * z + w * y) * f.z;
    o.loc_acc.y = 2 * (x * y + w * z) * f.x + (1 - 2 * (x * x + z * z)) * f.y + 2 * (y * z - w * x) * f.z;
    o.loc_acc.z = 2 * (x * z - w * y) * f.x + 2 * (y * z + w * x) * f.y + (1 - 2 * (x * x + y * y)) * f.z + 1.0;
    return o;
}

Vec3 OrvoAhrsEstimator::gyro_bias_dps() const {
    double b[3];
    orvoahrs_gyro_bias(&ahrs_, b);
    return {b[0], b[1], b[2]};
}

}  // namespace orvocall
