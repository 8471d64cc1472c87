/*
 * Repairs each sample in place before the estimator sees it, in a fixed order: accelerometer
 * scale, iron correction, magnetometer delay, accelerometer gate, magnetometer gate. Each stage
 * reads what the earlier ones left in the sample, so the dip test uses the gated gravity and the
 * corrected, delay-carried field. One rotation vector per sample, formed from the rate with the
 * bias off, brings the remembered gravity and field into the present body axes. Samples must come
 * in time order, one call each, because the carried vectors, the ring of turns and the learned
 * references build on the calls before.
 */
#include "conditioning.h"

#include <algorithm>

#include "gyro_increment.h"

namespace orvocall {

namespace {

constexpr double kDegToRad = kPi / 180.0;
// The field's reference is learned over this much sound data, seconds.
constexpr double kReferenceSeconds = 1.0;
// The accelerometer's magnitude at rest follows its sound readings with
// this time constant, seconds: far slower than any head's acceleration.
constexpr double kAccReferenceSeconds = 30.0;

bool acc_scale_set(const Conditioning& c) {
    return c.acc_scale[0] != 1.0 || c.acc_scale[1] != 1.0 || c.acc_scale[2] != 1.0;
}

bool iron_set(const Conditioning& c) {
    if (c.mag_hard_iron.x != 0.0 || c.mag_hard_iron.y != 0.0 || c.mag_hard_iron.z != 0.0) return true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (c.mag_soft_iron[i][j] != (i == j ? 1.0 : 0.0)) return true;
    return false;
}

// The share of a new reading in an estimate with time constant tau.
double follow(double tau, double dt) { return tau > 0.0 ? dt / (tau + dt) : 1.0; }

// Angle between two vectors, radians; 0 if either is zero.
double angle_between(const Vec3& a, const Vec3& b) {
    const double n = norm(a) * norm(b);
    if (!(n > 0.0)) return 0.0;
    // atan2 keeps its precision near 0 and 180 degrees, where an arc cosine of the dot product
    // would lose it.
    return std::atan2(norm(cross(a, b)), dot(a, b));
}

// Dip of the field below the horizontal, radians, with gravity as the
// accelerometer reads it (pointing up).
double dip_of(const Vec3& field, const Vec3& acc) {
    const double n = norm(field) * norm(acc);
    if (!(n > 0.0)) return 0.0;
    // The accelerometer points up, so a field pointing down has a negative dot product and the
    // minus sign makes its dip positive: acc (0, 0, -1) and field (0.5, 0, 0.866) give 60 degrees.
    // The clamp keeps rounding from pushing the ratio past 1, where asin gives NaN.
    return std::asin(std::clamp(-dot(field, acc) / n, -1.0, 1.0));
}

}  // namespace

Vec3 carry_with_body(const Vec3& v, const Vec3& turn) {
    const double angle = norm(turn);
    // No turn has no axis to divide by, so the vector comes back unchanged. For a turn of 90
    // degrees about z, (1, 0, 0) becomes (0, -1, 0): what was ahead is now on the left.
    if (!(angle > 0.0)) return v;
    const Vec3 k = (1.0 / angle) * turn;
    const double c = std::cos(angle), s = std::sin(angle);
    // Rodrigues' formula for the rotation by -angle about k.
    return c * v - s * cross(k, v) + ((1.0 - c) * dot(k, v)) * k;
}

// The time constants alone switch nothing on, since they are read only inside a gate.
Conditioner::Conditioner(const Conditioning& settings)
    : settings_(settings),
      active_(settings.acc_gate_g > 0.0 || settings.acc_angle_gate_deg > 0.0 || settings.mag_norm_gate > 0.0 ||
              settings.mag_dip_gate_deg > 0.0 || settings.mag_rate_gate_dps > 0.0 || settings.mag_delay_s > 0.0 ||
              iron_set(settings) || acc_scale_set(settings)),
      iron_(iron_set(settings)) {}

Vec3 Conditioner::delayed_turn() const {
    // The turns of the last mag_delay_s seconds, newest first, composed in
    // order (small angles: their sum is accurate to second order).
    Vec3 sum;
    double left = std::min(settings_.mag_delay_s, kMaxMagDelay);
    for (std::size_t n = 0; n < turn_count_ && left > 0.0; ++n) {
        // turn_next_ is the slot to be written next, so the newest turn lies one before it; adding
        // kTurns first keeps the unsigned index from going below zero.
        const std::size_t i = (turn_next_ + kTurns - 1 - n) % kTurns;
        // The oldest turn counts only for the share the delay still covers: a delay of 0.02 s with
        // samples of 0.008 s takes two whole turns and half of the third.
        const double part = turn_seconds_[i] > 0.0 ? std::min(1.0, left / turn_seconds_[i]) : 1.0;
        sum = sum + part * turns_[i];
        left -= turn_seconds_[i];
    }
    return sum;
}

void Conditioner::apply(ImuSample& s, const Vec3& rate_dps) {
    if (!active_) return;
    const double dt = s.period_scale / kLibraryRate;
    const Vec3 turn = (dt * kDegToRad) * rate_dps;

    if (acc_scale_set(settings_))
        s.acc_g = {settings_.acc_scale[0] * s.acc_g.x, settings_.acc_scale[1] * s.acc_g.y,
                   settings_.acc_scale[2] * s.acc_g.z};
    if (iron_) {
        const Vec3 d = s.mag - settings_.mag_hard_iron;
        const double(&m)[3][3] = settings_.mag_soft_iron;
        s.mag = {m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
                 m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
    }
    if (settings_.mag_delay_s > 0.0) {
        turns_[turn_next_] = turn;
        turn_seconds_[turn_next_] = dt;
        turn_next_ = (turn_next_ + 1) % kTurns;
        turn_count_ = std::min(turn_count_ + 1, kTurns);
        // This sample's turn goes into the ring first because the delay reaches back from the end
        // of its interval.
        s.mag = carry_with_body(s.mag, delayed_turn());
    }

    if (settings_.acc_gate_g > 0.0 || settings_.acc_angle_gate_deg > 0.0) {
        const double magnitude = norm(s.acc_g);
        // The first reading is taken ungated as the starting gravity. A zero reading leaves
        // acc_ref_ at 1, so the division below never starts from a zero reference.
        if (samples_ == 0) {
            gravity_ = s.acc_g;
            if (magnitude > 0.0) acc_ref_ = magnitude;
        } else {
            // Gravity is turned before it is compared, or a plain head rotation would count as a
            // change of direction.
            gravity_ = carry_with_body(gravity_, turn);
            const bool magnitude_off =
                settings_.acc_gate_g > 0.0 && std::fabs(magnitude / acc_ref_ - 1.0) > settings_.acc_gate_g;
            const bool direction_off = settings_.acc_angle_gate_deg > 0.0 &&
                                       angle_between(s.acc_g, gravity_) > settings_.acc_angle_gate_deg * kDegToRad;
            if (magnitude_off || direction_off) {
                ++acc_replaced_;
            } else {
                // Only sound readings move the estimate and the magnitude reference, so a long
                // acceleration cannot teach either of them. With acc_time_s at 0 the share is 1
                // and gravity becomes the reading itself.
                gravity_ = gravity_ + follow(settings_.acc_time_s, dt) * (s.acc_g - gravity_);
                acc_ref_ += follow(kAccReferenceSeconds, dt) * (magnitude - acc_ref_);
            }
            // The sample gets the carried vector even when its reading was sound, so a positive
            // acc_time_s also smooths.
            s.acc_g = gravity_;
        }
    }

    if (settings_.mag_norm_gate > 0.0 || settings_.mag_dip_gate_deg > 0.0 || settings_.mag_rate_gate_dps > 0.0) {
        const double field_norm = norm(s.mag);
        const double dip = dip_of(s.mag, s.acc_g);
        if (have_field_) field_ = carry_with_body(field_, turn);
        if (ref_seconds_ < kReferenceSeconds) {
            // Learning the reference: every reading is taken as sound.
            ref_norm_sum_ += field_norm;
            ref_dip_sum_ += dip;
            ref_seconds_ += dt;
            ++ref_count_;
            field_ = s.mag;
            have_field_ = true;
        } else {
            const double ref_norm = ref_norm_sum_ / static_cast<double>(ref_count_);
            const double ref_dip = ref_dip_sum_ / static_cast<double>(ref_count_);
            // Compared as a ratio, so the magnetometer's unit does not matter: a gate of 0.2
            // around a mean of 50 accepts 40 to 60.
            const bool norm_off = settings_.mag_norm_gate > 0.0 && ref_norm > 0.0 &&
                                  std::fabs(field_norm / ref_norm - 1.0) > settings_.mag_norm_gate;
            const bool dip_off =
                settings_.mag_dip_gate_deg > 0.0 && std::fabs(dip - ref_dip) > settings_.mag_dip_gate_deg * kDegToRad;
            const bool turning = settings_.mag_rate_gate_dps > 0.0 && norm(rate_dps) > settings_.mag_rate_gate_dps;
            if (norm_off || dip_off || turning) {
                ++mag_replaced_;
            } else {
                field_ = field_ + follow(settings_.mag_time_s, dt) * (s.mag - field_);
            }
            s.mag = field_;
        }
    }
    ++samples_;
}

}  // namespace orvocall
