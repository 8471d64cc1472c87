// The Orvomath record of one sensor board and its driver: each grid sample's
// gyroscope rates (degrees per second) become angle increments through an
// ideal converter at the settings' zero level, with the record's own
// offsets and sensitivities, so that offset learning acts on what remains
// of the gyroscope's bias; one All_Calc_Orvo call per sample.
#ifndef DIYHEADSET_HEAD_TRACKER_H
#define DIYHEADSET_HEAD_TRACKER_H

#include "grid_resampler.h"
#include "orvomath.h"
#include "settings.h"

namespace diy {

// Primary frame, radians: R = Rz(yaw) * Ry(pitch) * Rx(roll).
struct Attitude {
    double yaw = 0.0, pitch = 0.0, roll = 0.0;
};

class HeadTracker {
public:
    // For this many first samples gyroscope integration is off, which sets
    // the orientation to the gravity tilt and magnetic heading.
    static const int kAlignSamples = 10;

    explicit HeadTracker(const Settings& settings);

    // One library sample; readings already in the library's axes.
    Attitude Step(const GridSample& sample);

    const TrackerState& state() const { return state_; }
    unsigned long samples() const { return samples_; }

private:
    TrackerState state_;
    double zero_level_[3];
    uint32_t calc_options_;
    unsigned long samples_ = 0;
};

}  // namespace diy

#endif
