// The driver's two guards: a record whose carried values are not sound (no
// number, or beyond what any sound run reaches) is brought back to a sound
// state, then a sample whose inputs are not all finite is not run.
#ifndef ORVOMATH_SAMPLE_GUARD_H
#define ORVOMATH_SAMPLE_GUARD_H

#include "constants.h"
#include "orvomath.h"

namespace orvo {

// Limits of the carried values (the header lists them for the caller): a
// value is sound when its magnitude lies below its limit. Each limit is a
// power of two, so that the sign, exponent and top mantissa bits of a
// value (its top 16 bits) decide it exactly.
// Every carried angle stays within +-2pi plus a band's width in any sound
// run (wrapped orientation, tilt and heading from atan2 and arcsines,
// histories unwrapped within pi of a wrapped newest element, dead-band
// offsets as the difference of two such angles); 16 rad is well beyond.
constexpr double kAngleLimit = 16.0;
// Rest learning moves gyro_offset toward the converter's readings (0 to 4
// offset units); 2^20 units is no zero level.
constexpr double kOffsetLimit = 1048576.0;
// The learnt field is an average of horizontal field over cos(inclination);
// beyond 2^30 units no magnetometer reading leads.
constexpr double kFieldLimit = 1073741824.0;

// The caller's inputs of this sample: gyro_incr and gyro_sign_ref of axis
// blocks 0 to 2, acc_x, acc_y, acc_z, acc_raw_z, mag_x, mag_y and, where the
// caller supplies it (every mode but 222 and 223), mag_z.
bool inputs_finite(const TrackerState& s);

// Whether any value the record carries from one sample to the next is not
// finite or lies beyond its limit: both frames' orientation, every history
// of every frame (the spare ones too) in every mode, the previous
// increments and sign references, the dead-band bands and offsets,
// gyro_offset, acc_scale_z, mag_field_strength, and the tilt and heading
// results that a stage reads before writing in some modes. Exact: a sound
// record is never taken for unsound.
bool carried_state_unsound(const TrackerState& s);

// Replaces every carried value that is unsound (see restore_sound_state in
// sample_guard.cpp for what each one becomes); leaves sound ones alone.
void restore_sound_state(TrackerState& s);

}  // namespace orvo

#endif
