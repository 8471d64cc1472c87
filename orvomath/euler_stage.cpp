// Euler_Conv: derives the following Euler frame from the leading one,
// hands the lead over beyond 60 degrees of the middle angle (effective
// from the next call) and gives out the absolute heading.
#include <cmath>

#include "memo.h"
#include "numeric.h"
#include "orvomath.h"
#include "stages.h"

namespace {

using namespace orvo;

constexpr double kSwitchLimit = 1.0471975511965967;  // 60 deg

struct EulerCaches {
    Atan2Memo yaw_alt, pitch_alt, yaw, pitch;
    ValueMemo acos_b0{0, kHalfPi}, acos_a0{0, kHalfPi};  // safe_acos(+0)
};
ORVO_THREAD_CACHE EulerCaches euler_caches;

double cached_acos(ValueMemo& m, double x) {
    return memo_value(m, x, [](double v) { return safe_acos(v); });
}

// Primary (A0, A1, A2) -> alternate (B0, B1, B2), from the sines and
// cosines of the primary angles.
void alternate_from_primary(TrackerState& s, const PrimaryTrig& a) {
    const double sa0 = a.sin_roll, ca0 = a.cos_roll;
    const double sa1 = a.sin_pitch, ca1 = a.cos_pitch;
    const double sa2 = a.sin_yaw, ca2 = a.cos_yaw;
    EulerCaches& memo = this_thread(euler_caches);
    FrameTrig& trig = this_thread(frame_trig);

    const double m01 = sa0 * sa1 * ca2 - ca0 * sa2;
    const double m11 = sa1 * sa0 * sa2 + ca0 * ca2;
    const double b2 = memo_atan2(memo.yaw_alt, -m01, m11);
    s.orient_yaw_alt = b2;
    s.orient_pitch_alt = memo_atan2(memo.pitch_alt, sa0 * ca1, std::sqrt(m11 * m11 + m01 * m01));

    const SinCos tb2 = memo_sin_cos(trig.alternate.yaw, b2);
    const double sb2 = tb2.sin, cb2 = tb2.cos;
    const double c = cb2 * (ca2 * ca1) + sb2 * (sa2 * ca1);  // cos B0
    const double sc = sb2 * c;
    const double cc = c * cb2;
    double b0 = cached_acos(memo.acos_b0, std::sqrt(sc * sc + cc * cc));
    const double t = c * cb2;
    const double abs_b2 = abs_value(b2);
    if ((abs_b2 < kHalfPi && t < 0) || (abs_b2 > kHalfPi && t > 0)) b0 = kPi - b0;
    if (-sa1 > 0) b0 = -b0;
    s.orient_roll_alt = b0;
}

// Alternate (B0, B1, B2) -> primary (A0, A1, A2). When primary is given it
// receives the sines and cosines of the new primary angles.
void primary_from_alternate(TrackerState& s, PrimaryTrig* primary) {
    EulerCaches& memo = this_thread(euler_caches);
    FrameTrig& trig = this_thread(frame_trig);
    const SinCos t0 = memo_sin_cos(trig.alternate.roll, s.orient_roll_alt);
    const SinCos t1 = memo_sin_cos(trig.alternate.pitch, s.orient_pitch_alt);
    const SinCos t2 = memo_sin_cos(trig.alternate.yaw, s.orient_yaw_alt);
    const double sb0 = t0.sin, cb0 = t0.cos;
    const double sb1 = t1.sin, cb1 = t1.cos;
    const double sb2 = t2.sin, cb2 = t2.cos;

    const double m00 = cb0 * cb2 - sb0 * sb1 * sb2;
    const double m10 = sb0 * sb1 * cb2 + cb0 * sb2;
    const double m01 = -(cb1 * sb2);
    const double m11 = cb2 * cb1;
    const double a2 = memo_atan2(memo.yaw, m10, m00);
    s.orient_yaw = a2;
    s.orient_pitch = memo_atan2(memo.pitch, cb1 * sb0, std::sqrt(m10 * m10 + m00 * m00));

    const SinCos ta2 = memo_sin_cos(trig.primary.yaw, a2);
    const double sa2 = ta2.sin, ca2 = ta2.cos;
    const double w = (ca2 * m11 - sa2 * m01) * ca2;
    const double v = sa2 * sa2 * m01 - ca2 * sa2 * m11;
    double a0 = cached_acos(memo.acos_a0, std::sqrt(w * w + v * v));  // |cos A0|
    const double abs_a2 = abs_value(a2);
    if ((abs_a2 < kHalfPi && w < 0) || (abs_a2 > kHalfPi && w > 0)) a0 = kPi - a0;
    if (sb1 < 0) a0 = -a0;
    s.orient_roll = a0;

    if (primary) {
        const double a1 = s.orient_pitch;
        const SinCos r = memo_sin_cos(trig.primary.roll, a0), p = memo_sin_cos(trig.primary.pitch, a1);
        *primary = {r.sin, r.cos, p.sin, p.cos, sa2, ca2};
    }
}

}  // namespace

namespace orvo {

void convert_frames(TrackerState& s, PrimaryTrig* primary) {
    if (s.euler_alt_frame == 0) {
        if (abs_value(s.orient_pitch) > kSwitchLimit) s.euler_alt_frame = 1;
        const PrimaryTrig a = primary_trig(s);  // the primary angles stay as they are
        alternate_from_primary(s, a);
        if (primary) *primary = a;
    } else {
        if (abs_value(s.orient_pitch_alt) > kSwitchLimit) s.euler_alt_frame = 0;
        primary_from_alternate(s, primary);
    }
    s.euler_heading_abs = wrap(s.mag_heading_offset + s.orient_yaw);
}

}  // namespace orvo

extern "C" void ORVO_CALL Euler_Conv(TrackerState* p) { orvo::convert_frames(*p, nullptr); }
