// Scripted head motion: attitude keyframes joined by smooth (minimum-jerk)
// moves, plus phases of linear acceleration in world axes.
#ifndef RIG_MOTION_SCRIPT_H
#define RIG_MOTION_SCRIPT_H

#include <optional>
#include <string>
#include <vector>

#include "rotation.h"

namespace rig {

// The head reaches `att` at `time` (seconds). Two keyframes with the same
// attitude make a still period; yaw is not wrapped, so 170 -> 190 degrees is
// a 20 degree turn.
struct Keyframe {
    double time = 0.0;
    Attitude att;
};

// World-frame linear acceleration amplitude * sin(2 pi f (t - start)) for
// start <= t < start + duration, in g.
struct AccelPhase {
    double start = 0.0;
    double duration = 0.0;
    Vec3 amplitude;
    double frequency_hz = 1.0;
};

class MotionScript {
public:
    MotionScript(std::string name, std::vector<Keyframe> keys, std::vector<AccelPhase> accel = {});

    const std::string& name() const { return name_; }
    // Time of the last keyframe.
    double duration() const;
    // Ground truth, yaw not wrapped.
    Attitude attitude(double t) const;
    // World axes (x north, y east, z down), g, gravity not included.
    Vec3 linear_acceleration(double t) const;

private:
    std::string name_;
    std::vector<Keyframe> keys_;
    std::vector<AccelPhase> accel_;
};

// Keyframe from degrees.
Keyframe key_deg(double time, double yaw, double pitch, double roll);

// The motions the rig knows by name; "standard" first. Every run and chain
// test goes through these.
std::vector<std::string> motion_names();
// Those, and "setup": a rest, then turns through many attitudes (upside down
// too) and some fast head turns, as a set-up recording has them.
std::optional<MotionScript> motion_by_name(const std::string& name);

}  // namespace rig

#endif
