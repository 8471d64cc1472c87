// The driver's two guards: a sample whose inputs are not all finite is not
// run, and a record whose carried values are not all finite is brought back
// to a sound state before the stages run.
#ifndef ORVOMATH_SAMPLE_GUARD_H
#define ORVOMATH_SAMPLE_GUARD_H

#include "orvomath.h"

namespace orvo {

// The caller's inputs of this sample: gyro_incr and gyro_sign_ref of axis
// blocks 0 to 2, acc_x, acc_y, acc_z, acc_raw_z, mag_x, mag_y and, where the
// caller supplies it (every mode but 222 and 223), mag_z.
bool inputs_finite(const TrackerState& s);

// Whether a value the record carries from one sample to the next, and a
// stage reads, may not be finite: both frames' orientation, the histories
// (the alternate frame's only in modes 511 and 1023; not the two spare ones,
// which no stage reads), the previous increments and sign references, the
// dead-band bands and offsets, gyro_offset, acc_scale_z, mag_field_strength,
// and the tilt and heading results that a stage reads before writing in
// some modes. A quick test: it may take a finite record for unsound (a sum
// that overflows), never the other way round.
bool carried_state_may_be_unsound(const TrackerState& s);

// Replaces every carried value that is not finite (see restore_sound_state
// in sample_guard.cpp for what each one becomes); leaves finite ones alone.
void restore_sound_state(TrackerState& s);

}  // namespace orvo

#endif
