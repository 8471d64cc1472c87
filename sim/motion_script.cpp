#include "motion_script.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace rig {

namespace {

// Minimum-jerk blend 10u^3 - 15u^4 + 6u^5: zero speed and acceleration at both ends.
double blend(double u) { return u * u * u * (10.0 + u * (-15.0 + 6.0 * u)); }

double lerp(double a, double b, double s) { return a + (b - a) * s; }

}  // namespace

MotionScript::MotionScript(std::string name, std::vector<Keyframe> keys, std::vector<AccelPhase> accel)
    : name_(std::move(name)), keys_(std::move(keys)), accel_(std::move(accel)) {
    if (keys_.empty()) throw std::invalid_argument("motion script without keyframes");
    for (std::size_t i = 1; i < keys_.size(); ++i)
        if (!(keys_[i].time > keys_[i - 1].time))
            throw std::invalid_argument("motion script keyframes must have rising times");
}

double MotionScript::duration() const { return keys_.back().time; }

Attitude MotionScript::attitude(double t) const {
    if (t <= keys_.front().time) return keys_.front().att;
    if (t >= keys_.back().time) return keys_.back().att;
    const auto next =
        std::upper_bound(keys_.begin(), keys_.end(), t, [](double v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    const double s = blend((t - a.time) / (b.time - a.time));
    return {lerp(a.att.yaw, b.att.yaw, s), lerp(a.att.pitch, b.att.pitch, s), lerp(a.att.roll, b.att.roll, s)};
}

Vec3 MotionScript::linear_acceleration(double t) const {
    Vec3 sum;
    for (const AccelPhase& p : accel_) {
        if (t < p.start || t >= p.start + p.duration) continue;
        sum = sum + std::sin(2.0 * kPi * p.frequency_hz * (t - p.start)) * p.amplitude;
    }
    return sum;
}

Keyframe key_deg(double time, double yaw, double pitch, double roll) {
    return {time, {yaw * kDegToRad, pitch * kDegToRad, roll * kDegToRad}};
}

namespace {

// About 32 s: still periods, slow and fast turns, a look far up (75 degrees)
// with a turn while up, a combined tilt, forward/back and sideways
// acceleration while still, and a final rest.
MotionScript standard_motion() {
    return MotionScript("standard", {key_deg(0.0, 0, 0, 0),       key_deg(3.0, 0, 0, 0),       // still
                                     key_deg(5.0, 60, 0, 0),      key_deg(6.5, 60, 0, 0),      // slow turn right
                                     key_deg(7.1, -30, 0, 0),     key_deg(8.5, -30, 0, 0),     // fast turn left
                                     key_deg(9.0, 45, 0, 0),      key_deg(10.5, 45, 0, 0),     // fast turn right
                                     key_deg(12.5, 45, 75, 0),    key_deg(14.0, 45, 75, 0),    // look far up
                                     key_deg(15.5, 90, 70, 10),   key_deg(16.5, 90, 70, 10),   // turn while up
                                     key_deg(18.5, 90, 0, 0),     key_deg(19.5, 90, 0, 0),     // back down
                                     key_deg(21.0, 60, -20, 25),  key_deg(22.0, 60, -20, 25),  // look down, tilt
                                     key_deg(23.5, 0, 0, 0),      key_deg(28.0, 0, 0, 0),      // still, accelerated
                                     key_deg(29.5, -90, 10, -15), key_deg(32.0, -90, 10, -15)},
                        {{24.0, 3.0, {0.3, 0.15, 0.0}, 1.0}});
}

MotionScript still_motion() { return MotionScript("still", {key_deg(0.0, 30, 0, 0), key_deg(30.0, 30, 0, 0)}); }

// Yaw turns only, slow and fast, at level.
MotionScript turns_motion() {
    return MotionScript("turns", {key_deg(0.0, 0, 0, 0), key_deg(2.0, 0, 0, 0), key_deg(3.0, 90, 0, 0),
                                  key_deg(5.0, 90, 0, 0), key_deg(5.7, -45, 0, 0), key_deg(7.5, -45, 0, 0),
                                  key_deg(10.5, 135, 0, 0), key_deg(12.5, 135, 0, 0), key_deg(13.0, 180, 0, 0),
                                  key_deg(15.0, 180, 0, 0), key_deg(16.0, 0, 0, 0), key_deg(20.0, 0, 0, 0)});
}

// Long looks up past 60 degrees, with turns and tilts while up.
MotionScript lookup_motion() {
    return MotionScript("lookup", {key_deg(0.0, 0, 0, 0), key_deg(2.0, 0, 0, 0), key_deg(4.0, 0, 80, 0),
                                   key_deg(6.0, 0, 80, 0), key_deg(8.0, 60, 70, 0), key_deg(9.0, 60, 70, 0),
                                   key_deg(10.0, 60, 65, 20), key_deg(12.0, 60, 65, 20), key_deg(14.0, 20, 0, 0),
                                   key_deg(15.0, 20, 0, 0), key_deg(16.5, 20, 85, 0), key_deg(18.0, 20, 85, 0),
                                   key_deg(20.0, 0, 0, 0), key_deg(24.0, 0, 0, 0)});
}

// Still head in an accelerating body: surge, sway and heave.
MotionScript linear_motion() {
    return MotionScript("linear", {key_deg(0.0, 20, 0, 0), key_deg(20.0, 20, 0, 0)},
                        {{2.0, 4.0, {0.4, 0.0, 0.0}, 0.5},
                         {8.0, 4.0, {0.0, 0.3, 0.0}, 1.0},
                         {14.0, 4.0, {0.0, 0.0, 0.2}, 2.0}});
}

// A set-up recording: 5 s at rest, turns through a wide range of attitudes
// with a stop at each, fast head turns, 3.6 s at rest.
MotionScript setup_motion() {
    return MotionScript("setup", {key_deg(0.0, 0, 0, 0), key_deg(5.0, 0, 0, 0), key_deg(7.0, 120, 30, 0),
                                  key_deg(9.0, 240, -30, 20), key_deg(11.0, 360, 60, -30), key_deg(13.0, 450, 0, 90),
                                  key_deg(15.0, 540, -60, 0), key_deg(17.0, 600, 20, -90), key_deg(19.5, 720, 0, 180),
                                  key_deg(21.5, 820, 45, 150), key_deg(23.5, 900, -45, -150),
                                  key_deg(25.5, 1000, 10, -60), key_deg(27.0, 1080, 0, 0), key_deg(28.0, 1080, 0, 0),
                                  key_deg(28.6, 1140, 0, 0), key_deg(29.2, 1060, 10, 0), key_deg(29.8, 1120, -10, 10),
                                  key_deg(30.4, 1080, 0, 0), key_deg(34.0, 1080, 0, 0)});
}

}  // namespace

std::vector<std::string> motion_names() { return {"standard", "still", "turns", "lookup", "linear"}; }

std::optional<MotionScript> motion_by_name(const std::string& name) {
    if (name == "standard") return standard_motion();
    if (name == "still") return still_motion();
    if (name == "turns") return turns_motion();
    if (name == "lookup") return lookup_motion();
    if (name == "linear") return linear_motion();
    if (name == "setup") return setup_motion();
    return std::nullopt;
}

}  // namespace rig
