// The driver's gyroscope arithmetic. A converter reads a rate of w deg/s as
//     zero_level - sensitivity / 1000 * w   (offset units)
// and the library's increment, radians per sample at 125 samples per second,
// is formed from the record's own offset:
//     (gyro_offset - reading) * pi / (22.5 * sensitivity)
// It grows with gyro_offset, so lowering the offset at rest, as the library
// does, drives the resting increment toward zero.
#ifndef ORVO_CALLER_GYRO_INCREMENT_H
#define ORVO_CALLER_GYRO_INCREMENT_H

namespace orvocall {

// 0 deg/s of an ideal converter: the middle of its 4-unit span.
constexpr double kConverterMiddle = 2.0;
// The library's sample rate, samples per second.
constexpr double kLibraryRate = 125.0;

double increment_from_reading(double reading_units, double gyro_offset, double sensitivity);

// The reading in offset units of an ideal converter (no steps, no noise)
// with the given zero level.
double reading_for_rate(double rate_dps, double zero_level, double sensitivity);

// The rate a reading stands for at a given zero level, deg/s.
double rate_for_reading(double reading_units, double zero_level, double sensitivity);

}  // namespace orvocall

#endif
