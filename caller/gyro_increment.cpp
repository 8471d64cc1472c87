/*
 * Converts between rates, converter readings and increments; 22.5 is 180 * 125 / 1000, so 100
 * deg/s read at its own zero level gives 0.01396 rad, or 0.8 degrees per sample.
 */
#include "gyro_increment.h"

#include "caller_types.h"

namespace orvocall {

double increment_from_reading(double reading_units, double gyro_offset, double sensitivity) {
    return (gyro_offset - reading_units) * kPi / (22.5 * sensitivity);
}

double reading_for_rate(double rate_dps, double zero_level, double sensitivity) {
    return zero_level - sensitivity / 1000.0 * rate_dps;
}

double rate_for_reading(double reading_units, double zero_level, double sensitivity) {
    return (zero_level - reading_units) * 1000.0 / sensitivity;
}

}  // namespace orvocall
