// Conditioning of the readings before the estimator reads them (each part
// optional, all off by default; see Conditioning in caller_config.h):
// hard- and soft-iron correction, the magnetometer's delay, gravity carried
// with the gyroscope while the accelerometer reads more than gravity, and
// the last sound field carried while the magnetometer is disturbed.
// Constant time per sample; allocates nothing.
#ifndef ORVO_CALLER_CONDITIONING_H
#define ORVO_CALLER_CONDITIONING_H

#include <cstddef>

#include "caller_config.h"
#include "caller_types.h"
#include "estimator.h"

namespace orvocall {

// Longest magnetometer delay, seconds.
constexpr double kMaxMagDelay = 0.5;

// A vector fixed in the world, seen from a body that turned by the rotation
// vector `turn` (body axes, radians): R(turn)^T v.
Vec3 carry_with_body(const Vec3& v, const Vec3& turn);

class Conditioner {
public:
    explicit Conditioner(const Conditioning& settings);
    // True if any part is on.
    bool active() const { return active_; }
    // Conditions one sample in place; rate_dps is the gyroscope's rate with
    // the estimator's bias taken off.
    void apply(ImuSample& s, const Vec3& rate_dps);

    // Samples whose accelerometer or magnetometer reading was replaced.
    std::size_t acc_replaced() const { return acc_replaced_; }
    std::size_t mag_replaced() const { return mag_replaced_; }

private:
    Vec3 delayed_turn() const;

    Conditioning settings_;
    bool active_;
    bool iron_;
    std::size_t samples_ = 0;
    std::size_t acc_replaced_ = 0, mag_replaced_ = 0;
    // The last turns and their lengths (seconds), for the magnetometer delay.
    static constexpr std::size_t kTurns = 256;
    Vec3 turns_[kTurns];
    double turn_seconds_[kTurns] = {};
    std::size_t turn_next_ = 0, turn_count_ = 0;
    Vec3 gravity_;  // carried, following the sound readings
    // The accelerometer's magnitude at rest (1 g for a calibrated one),
    // learned from the sound readings: a scale error is not acceleration.
    double acc_ref_ = 1.0;
    Vec3 field_;  // carried, last sound field
    bool have_field_ = false;
    // The field's reference: mean magnitude and dip over the first second.
    double ref_norm_sum_ = 0.0, ref_dip_sum_ = 0.0, ref_seconds_ = 0.0;
    std::size_t ref_count_ = 0;
};

}  // namespace orvocall

#endif
