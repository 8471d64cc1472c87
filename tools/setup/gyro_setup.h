// The gyroscope at rest: its zero-rate level and noise, and the caller
// settings that follow from them.
#ifndef RIG_GYRO_SETUP_H
#define RIG_GYRO_SETUP_H

#include <vector>

#include "csv_io.h"
#include "rest_finder.h"

namespace rig {

struct GyroSetup {
    Vec3 zero_dps;   // mean rate at rest, the log's axes
    Vec3 noise_dps;  // standard deviation of one row at rest
    // Standard deviation at rest of the change of the 1/125 s mean rate over
    // two library samples: what the library's stillness test sees.
    Vec3 step_noise_dps;
    // Setting: the sensitivity (thousandths of an offset unit per deg/s)
    // that puts the stillness band (1.5 converter steps) at band_sigmas
    // times the largest step noise, to two significant digits.
    double sensitivity = 0.0;
};

// A band of four standard deviations lets nearly every resting sample of
// all three axes count as still, so offset learning runs at rest.
constexpr double kStillnessBandSigmas = 4.0;
constexpr double kMinBandSigmas = 0.5, kMaxBandSigmas = 10.0;
// The converter's span: 4 offset units in 1023 steps, zero level 2 in the middle.
constexpr double kOffsetUnitsPerConverterStep = 4.0 / 1023.0;
constexpr double kNominalZeroLevel = 2.0;
// The settings' ranges (the headset library's).
constexpr double kMinSensitivity = 0.1, kMaxSensitivity = 1000.0;
constexpr double kMinZeroLevel = 0.0, kMaxZeroLevel = 4.0;

GyroSetup estimate_gyro(const std::vector<LogRow>& rows, const RestSegment& rest,
                        double band_sigmas = kStillnessBandSigmas);

// The starting zero level (offset units) that cancels a resting rate
// (deg/s, in the axes the caller sees, after the signs) at a sensitivity.
Vec3 zero_level_for(const Vec3& zero_dps, double sensitivity);

}  // namespace rig

#endif
