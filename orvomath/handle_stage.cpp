// Handle_Calc: while an axis of the leading frame is still, its angle
// follows the absolute measurement plus the offset captured when the
// stillness count reached 12, within a band 2 degrees wide.
#include <cstdint>

#include "constants.h"
#include "numeric.h"
#include "orvomath.h"

namespace {

using namespace orvo;

constexpr double kHalfBand = 0.017453292519943278;  // 1 deg
constexpr double kBand = 0.034906585039886556;      // 2 deg
constexpr uint8_t kCaptureCount = 12;

struct Axis {
    double& angle;
    double measurement;
    double& hi;
    double& lo;
    double& offset;
    uint8_t count;
    bool circular;
};

void capture(Axis& x) {
    const double a = x.angle;
    x.hi = a + kHalfBand;
    if (x.circular && x.hi > kPi) x.hi = x.hi - kTwoPi;
    // An angle more than a turn out: whole turns off, so that the band lies
    // on the circle and the lower edge needs one step at most.
    if (x.circular && beyond_one_step(x.hi)) x.hi = reduce_turns(a + kHalfBand);
    x.lo = x.hi - kBand;
    if (x.circular && x.lo < -kPi) x.lo = x.lo + kTwoPi;
    x.offset = a - x.measurement;
}

void push_up(Axis& x, double v) {
    x.hi = v;
    x.lo = v - kBand;
    if (x.circular && x.lo < -kPi) x.lo = x.lo + kTwoPi;
    x.angle = v - kHalfBand;
    if (x.circular && x.angle < -kPi) x.angle = x.angle + kTwoPi;
}

void push_down(Axis& x, double v) {
    x.lo = v;
    x.hi = v + kBand;
    if (x.circular && x.hi > kPi) x.hi = x.hi - kTwoPi;
    x.angle = v + kHalfBand;
    if (x.circular && x.angle > kPi) x.angle = x.angle - kTwoPi;
}

void follow_circular(Axis& x) {
    const double m = x.measurement;
    if (m + x.offset > kPi) x.offset = x.offset - kTwoPi;
    if (m + x.offset < -kPi) x.offset = x.offset + kTwoPi;
    // An offset more than a turn out: whole turns off the carried value, so
    // that it, the band and the angle set from it lie on the circle.
    if (beyond_one_step(m + x.offset)) x.offset = reduce_turns(m + x.offset) - m;
    const double v = m + x.offset;
    const double hi = x.hi;
    const double lo = x.lo;

    // A NaN edge or value is inside neither band form and ends in push_up
    // below (the last branch), which carries the NaN into the angle.
    bool inside = false;
    if (hi > lo) {
        inside = lo <= v && v <= hi;
    } else if (hi < lo) {  // band across +-pi
        inside = v <= hi || v >= lo;
    }
    if (inside) return;

    // Toward the carried value the shorter way round.
    if (v > hi && v - kPi < hi) {
        push_up(x, v);
    } else if (v + kPi >= hi || v + kPi >= lo) {
        push_down(x, v);
    } else {
        push_up(x, v);
    }
}

void follow_linear(Axis& x) {
    const double v = x.measurement + x.offset;
    // A NaN value or edge fails both tests and takes push_down.
    if (x.lo <= v && v <= x.hi) return;
    if (v > x.hi) {
        push_up(x, v);
    } else {
        push_down(x, v);
    }
}

void handle_axis(Axis x) {
    if (x.count < kCaptureCount) return;
    if (x.count == kCaptureCount) {
        capture(x);
    } else if (x.circular) {
        follow_circular(x);
    } else {
        follow_linear(x);
    }
}

}  // namespace

extern "C" void ORVO_CALL Handle_Calc(TrackerState* p) {
    TrackerState& s = *p;
    const int base = s.euler_alt_frame != 0 ? 3 : 0;
    double* angle[3];
    double measurement[3];
    if (base == 0) {
        angle[0] = &s.orient_roll;
        angle[1] = &s.orient_pitch;
        angle[2] = &s.orient_yaw;
        measurement[0] = s.acc_roll_avg;
        measurement[1] = s.acc_pitch_avg;
        measurement[2] = s.mag_heading_avg;
    } else {
        angle[0] = &s.orient_roll_alt;
        angle[1] = &s.orient_pitch_alt;
        angle[2] = &s.orient_yaw_alt;
        measurement[0] = s.acc_roll_alt_avg;
        measurement[1] = s.acc_pitch_alt_avg;
        measurement[2] = s.mag_heading_alt_avg;
    }
    for (int k = 0; k < 3; ++k) {
        const int i = base + k;
        handle_axis(Axis{*angle[k], measurement[k], s.handle_band_hi[i], s.handle_band_lo[i], s.handle_offset[i],
                         s.gyro_still_count[i], k != 1});
    }
}
