// The Orvomath record of one sensor board and its driver: each grid sample's
// gyroscope rates (degrees per second) are read as an ideal converter would
// read them, 0 deg/s at the middle of its span (2 offset units), and become
// angle increments with the record's own offsets and sensitivities. The
// offsets start at the settings' zero level, so that a level below 2 takes
// a known resting rate off, and offset learning adjusts them from there;
// one All_Calc_Orvo call per sample.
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
    uint32_t calc_options_;
    unsigned long samples_ = 0;
};

}  // namespace diy

#endif
