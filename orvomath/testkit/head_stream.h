// Deterministic sample streams of a head moving by key frames, as the
// caller of the library would write them: the golden records and the
// cross-build comparison run these, and the fuzzer starts from them.
//
// The inputs are made with an integer LCG and + - * / and sqrt only (all
// correctly rounded), so every platform and build feeds the library
// bit-identical inputs, as long as the library's outputs that flow back
// into them (gyro_offset, acc_scale_z) agree.
#ifndef ORVO_TESTKIT_HEAD_STREAM_H
#define ORVO_TESTKIT_HEAD_STREAM_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "orvomath.h"
#include "record_fields.h"

namespace orvo_testkit {

struct Lcg {
    uint32_t s;
    double uniform() {  // [0, 1), 24 bits, exact
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) * (1.0 / 16777216.0);
    }
    double noise(double amplitude) { return (uniform() - 0.5) * (2 * amplitude); }
};

inline int32_t round_to_int(double x) { return static_cast<int32_t>(x >= 0 ? x + 0.5 : x - 0.5); }
inline double quantize(double x, double steps_per_unit) { return round_to_int(x * steps_per_unit) / steps_per_unit; }

// Body-to-world rotation as a unit quaternion, turned by small body rotations.
struct Quat {
    double w, x, y, z;

    Quat normalized() const {
        const double n = std::sqrt(w * w + x * x + y * y + z * z);
        return {w / n, x / n, y / n, z / n};
    }
    // q * (1, bx/2, by/2, bz/2): a small rotation about the body axes (radians).
    Quat turned(double bx, double by, double bz) const {
        const double b = bx * 0.5, c = by * 0.5, d = bz * 0.5;
        return Quat{w - x * b - y * c - z * d, w * b + x + (y * d - z * c), w * c + y + (z * b - x * d),
                    w * d + z + (x * c - y * b)}
            .normalized();
    }
    // Rows 0 and 2 of the body-to-world matrix: north and down in body axes.
    void rows(double north[3], double down[3]) const {
        north[0] = 1 - 2 * (y * y + z * z);
        north[1] = 2 * (x * y - w * z);
        north[2] = 2 * (x * z + w * y);
        down[0] = 2 * (x * z - w * y);
        down[1] = 2 * (y * z + w * x);
        down[2] = 1 - 2 * (x * x + y * y);
    }
};

// Body rates in degrees per sample at sample t, linear between key samples.
struct Key {
    int t;
    double x, y, z;
};

// A tour of every kind of motion the stages tell apart, 480 samples
// (3.84 s): still and level, a turn across +-180 degrees of heading, pitch
// up past 60 degrees (the frames hand over), a wiggle and a rest up there,
// pitch down and roll past 60 degrees, a rest rolled, roll back, fast
// shaking, then a long rest (offset learning, calibration).
constexpr int kHeadTourSamples = 480;
constexpr Key kHeadTour[] = {
    {0, 0, 0, 0},
    {40, 0, 0, 0},
    {50, 0, 0, 1.2},
    {80, 0, 0, 1.2},
    {90, 0, 0, 0},
    {100, 0, 1.8, 0},
    {130, 0, 1.8, 0},
    {140, 0, 0, 0},
    {150, 0.6, 0, 0.5},
    {175, -0.6, 0, -0.5},
    {190, 0, 0, 0},
    {230, 0, 0, 0},
    {240, 2.4, -1.8, 0},
    {270, 2.4, -1.8, 0},
    {280, 0, 0, 0},
    {300, 0, 0, 0},
    {305, -2.4, 0, 0},
    {335, -2.4, 0, 0},
    {340, 0, 0, 0},
    {345, 1.0, -0.8, 1.5},
    {355, -1.0, 0.8, -1.5},
    {365, 1.0, -0.8, 1.5},
    {375, -1.0, 0.8, -1.5},
    {380, 0, 0, 0},
    {kHeadTourSamples, 0, 0, 0},
};

// The library's own values of pi and of the degree.
constexpr double kStreamPi = 3.14159265358979;
constexpr double kStreamDeg = 0.017453292519943278;

// The sensor model of the streams.
constexpr double kGyroSensitivity[3] = {2.0, 2.1, 1.9};  // thousandths of an offset unit per deg/s
constexpr double kGyroDeadband[3] = {2.0, 1.5, 2.5};
constexpr double kGyroStartOffset = 2.0;    // offset units
constexpr double kGyroStep = 4.0 / 1023.0;  // converter step, offset units
constexpr double kAccOffsetZ = 512.0;       // raw units
constexpr double kAccTrueScaleZ = 100.0;    // raw units per g
constexpr double kAccStartScaleZ = 94.0;    // the caller's first guess; calibration re-estimates it
constexpr double kFieldNorth = 225.0;       // 450 units at 60 degrees of dip
constexpr double kFieldDown = 389.7114317029974;

// The streams' starting record: the sensor model's configuration, reserved
// areas filled with the pattern, zero elsewhere.
inline TrackerState stream_start(int32_t mode, uint32_t options, uint8_t reserved_pattern) {
    TrackerState s;
    std::memset(&s, 0, sizeof s);
    fill_reserved(s, reserved_pattern);
    for (int i = 0; i < 3; ++i) {
        s.gyro_offset[i] = kGyroStartOffset;
        s.gyro_sensitivity[i] = kGyroSensitivity[i];
        s.gyro_deadband[i] = kGyroDeadband[i];
    }
    s.acc_offset_z = kAccOffsetZ;
    s.acc_scale_z = kAccStartScaleZ;
    s.mag_inclination_deg = 60.0;
    s.rate_tolerance_deg = 0.2;
    s.comp_gain = 0.05;
    s.calc_options = options;
    s.mode_code = mode;
    s.mag_heading_offset = 0.1;
    s.mag_z_sign_limit = -0.7;
    return s;
}

// A head moving by key frames and the caller that reads its sensors.
class HeadStream {
public:
    // rate_scale multiplies the key frames' rates; gyro_bias is each axis's
    // true zero-rate level in offset units; with sum_magnitudes the caller
    // also keeps the sum of the increments' magnitudes in gyro_accum[1].
    template <size_t N>
    HeadStream(const Key (&keys)[N], double rate_scale, Quat start, const double (&gyro_bias)[3], bool sum_magnitudes)
        : keys_(keys), key_count_(N), scale_(rate_scale), q_(start), sum_magnitudes_(sum_magnitudes) {
        for (int i = 0; i < 3; ++i) bias_[i] = gyro_bias[i];
    }

    // Turns the head by sample t's rate and writes the sensors' readings
    // into s as the caller forms them (the increments from s.gyro_offset,
    // acc_z from s.acc_scale_z). Returns whether the head moved.
    bool write_inputs(int t, TrackerState& s, Lcg& rng) {
        double w[3];
        body_rate(t, w);
        q_ = q_.turned(w[0], w[1], w[2]);
        double north[3], down[3];
        q_.rows(north, down);
        const bool moving = w[0] != 0 || w[1] != 0 || w[2] != 0;

        // Gyroscope: raw converter reading from the true rate and bias (the
        // reading falls as the rate rises), then the increment formed with
        // the library's current offset, which grows with the offset.
        for (int i = 0; i < 3; ++i) {
            const double units = bias_[i] - kGyroSensitivity[i] * w[i] * 22.5 / kStreamPi + rng.noise(0.5 * kGyroStep);
            const double raw = round_to_int(units / kGyroStep) * kGyroStep;
            const double incr = (s.gyro_offset[i] - raw) * kStreamPi / (22.5 * kGyroSensitivity[i]);
            GyroAxisBlock& b = s.gyro_axis[i];
            b.gyro_incr = incr;
            b.gyro_sign_ref = incr;
            b.gyro_accum[0] += incr;
            if (sum_magnitudes_) b.gyro_accum[1] += incr >= 0 ? incr : -incr;
            b.gyro_accum[2] += 1.0;
        }

        // Accelerometer: gravity in body axes plus some linear acceleration.
        const double lin = moving ? 0.02 : 0.002;
        s.acc_x = quantize(-down[0] + rng.noise(lin), 1024.0);
        s.acc_y = quantize(-down[1] + rng.noise(lin), 1024.0);
        s.acc_raw_z = kAccOffsetZ + round_to_int((-down[2] + rng.noise(lin)) * kAccTrueScaleZ);
        s.acc_z = (s.acc_raw_z - kAccOffsetZ) / s.acc_scale_z;

        // Magnetometer: the world field in body axes; z only where the mode takes it.
        double m[3];
        for (int k = 0; k < 3; ++k)
            m[k] = quantize(north[k] * kFieldNorth + down[k] * kFieldDown + rng.noise(1.5), 2.0);
        s.mag_x = m[0];
        s.mag_y = m[1];
        if (!ORVO_ARCSINE_MODE(s.mode_code)) s.mag_z = m[2];
        return moving;
    }

private:
    void body_rate(int t, double out[3]) const {
        out[0] = out[1] = out[2] = 0;
        for (size_t i = 0; i + 1 < key_count_; ++i) {
            const Key& a = keys_[i];
            const Key& b = keys_[i + 1];
            if (t < a.t || t >= b.t) continue;
            const double f = static_cast<double>(t - a.t) / static_cast<double>(b.t - a.t);
            out[0] = (a.x + (b.x - a.x) * f) * kStreamDeg * scale_;
            out[1] = (a.y + (b.y - a.y) * f) * kStreamDeg * scale_;
            out[2] = (a.z + (b.z - a.z) * f) * kStreamDeg * scale_;
            return;
        }
    }

    const Key* keys_;
    size_t key_count_;
    double scale_;
    Quat q_;
    double bias_[3];
    bool sum_magnitudes_;
};

}  // namespace orvo_testkit

#endif
