// Gradient-descent orientation filter: the quaternion rate from the gyroscope
// minus beta times the normalised gradient of the sensor-alignment error
// (gravity, and for MARG the earth's field with reference (bx, 0, bz)).
#include "madgwick.h"

#include <cmath>

namespace orvo_bench {

namespace {

// There is no guard for a zero vector: the result would be infinite, so the update functions test
// for zero before they call this.
inline float inv_norm(float x, float y, float z) { return 1.0f / std::sqrt(x * x + y * y + z * z); }
inline float inv_norm(float w, float x, float y, float z) { return 1.0f / std::sqrt(w * w + x * x + y * y + z * z); }

// Quaternion rate 0.5 q (x) (0, w), then integration of (qdot - beta * step).
inline void integrate(Madgwick& f, float gx, float gy, float gz, float s0, float s1, float s2, float s3) {
    // Works from copies of the old quaternion, so that all four rates see the same state while f
    // is overwritten below.
    const float q0 = f.q0, q1 = f.q1, q2 = f.q2, q3 = f.q3;
    const float d0 = 0.5f * (-q1 * gx - q2 * gy - q3 * gz) - f.beta * s0;
    const float d1 = 0.5f * (q0 * gx + q2 * gz - q3 * gy) - f.beta * s1;
    const float d2 = 0.5f * (q0 * gy - q1 * gz + q3 * gx) - f.beta * s2;
    const float d3 = 0.5f * (q0 * gz + q1 * gy - q2 * gx) - f.beta * s3;
    // One Euler step of length dt. It leaves the quaternion slightly off unit length, and the
    // scaling by k restores that; the error formulas in both updates assume a unit quaternion.
    const float n0 = q0 + d0 * f.dt, n1 = q1 + d1 * f.dt, n2 = q2 + d2 * f.dt, n3 = q3 + d3 * f.dt;
    const float k = inv_norm(n0, n1, n2, n3);
    f.q0 = n0 * k;
    f.q1 = n1 * k;
    f.q2 = n2 * k;
    f.q3 = n3 * k;
}

// Normalises the step direction; a zero gradient leaves it zero.
inline void normalise_step(float& s0, float& s1, float& s2, float& s3) {
    const float n2 = s0 * s0 + s1 * s1 + s2 * s2 + s3 * s3;
    // At exact alignment the gradient is zero. Going on would multiply zero by infinity and put
    // NaN into the quaternion for good.
    if (n2 == 0.0f) return;
    const float k = 1.0f / std::sqrt(n2);
    s0 *= k;
    s1 *= k;
    s2 *= k;
    s3 *= k;
}

}  // namespace

void madgwick_imu(Madgwick& f, float gx, float gy, float gz, float ax, float ay, float az) {
    // The step stays zero when there is no usable accelerometer vector, so integrate then follows
    // the gyroscope alone.
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    if (!(ax == 0.0f && ay == 0.0f && az == 0.0f)) {
        const float k = inv_norm(ax, ay, az);
        ax *= k;
        ay *= k;
        az *= k;
        const float q0 = f.q0, q1 = f.q1, q2 = f.q2, q3 = f.q3;
        // Gravity error f_g = (expected - measured) direction of "up".
        const float f1 = 2.0f * (q1 * q3 - q0 * q2) - ax;
        const float f2 = 2.0f * (q0 * q1 + q2 * q3) - ay;
        // This form relies on a unit quaternion. At the identity with az = 1 it gives 2 * 0.5 - 1
        // = 0, no error.
        const float f3 = 2.0f * (0.5f - q1 * q1 - q2 * q2) - az;
        // Gradient J_g^T f_g.
        s0 = -2.0f * q2 * f1 + 2.0f * q1 * f2;
        s1 = 2.0f * q3 * f1 + 2.0f * q0 * f2 - 4.0f * q1 * f3;
        s2 = -2.0f * q0 * f1 + 2.0f * q3 * f2 - 4.0f * q2 * f3;
        // f3 contains neither q0 nor q3, so s0 and s3 have no f3 term.
        s3 = 2.0f * q1 * f1 + 2.0f * q2 * f2;
        normalise_step(s0, s1, s2, s3);
    }
    integrate(f, gx, gy, gz, s0, s1, s2, s3);
}

void madgwick_marg(Madgwick& f, float gx, float gy, float gz, float ax, float ay, float az, float mx, float my,
                   float mz) {
    // Tested before the accelerometer, because madgwick_imu does its own check for a zero
    // accelerometer vector.
    if (mx == 0.0f && my == 0.0f && mz == 0.0f) {
        madgwick_imu(f, gx, gy, gz, ax, ay, az);
        return;
    }
    // Without gravity the field is not used either: both corrections are dropped and only the
    // gyroscope turns the estimate.
    if (ax == 0.0f && ay == 0.0f && az == 0.0f) {
        integrate(f, gx, gy, gz, 0, 0, 0, 0);
        return;
    }
    float k = inv_norm(ax, ay, az);
    ax *= k;
    ay *= k;
    az *= k;
    k = inv_norm(mx, my, mz);
    mx *= k;
    my *= k;
    mz *= k;
    const float q0 = f.q0, q1 = f.q1, q2 = f.q2, q3 = f.q3;

    // Earth-frame field h = q (x) m (x) q*, reference b = (|h_xy|, 0, h_z).
    const float hx = mx * (q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3) + 2.0f * my * (q1 * q2 - q0 * q3) +
                     2.0f * mz * (q1 * q3 + q0 * q2);
    const float hy = 2.0f * mx * (q1 * q2 + q0 * q3) + my * (q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3) +
                     2.0f * mz * (q2 * q3 - q0 * q1);
    const float hz = 2.0f * mx * (q1 * q3 - q0 * q2) + 2.0f * my * (q2 * q3 + q0 * q1) +
                     mz * (q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3);
    // Folding the horizontal field into bx makes earth x the direction of magnetic north, and
    // taking bz from the estimate means no dip angle has to be configured. For example, at the
    // identity with m = (0.3, 0.4, 0.866), bx is 0.5, so b1 = 0.2 and b2 = -0.4. The b2 term adds
    // 0.4 to s3, and since the step is subtracted, yaw is driven negative.
    const float bx = std::sqrt(hx * hx + hy * hy);
    const float bz = hz;

    // Objective functions f_g (gravity) and f_b (field).
    const float g1 = 2.0f * (q1 * q3 - q0 * q2) - ax;
    const float g2 = 2.0f * (q0 * q1 + q2 * q3) - ay;
    const float g3 = 2.0f * (0.5f - q1 * q1 - q2 * q2) - az;
    // The reference field turned into the body frame, minus the measured field. All three errors
    // vanish when the estimated heading and tilt agree with the sensors.
    const float b1 = 2.0f * bx * (0.5f - q2 * q2 - q3 * q3) + 2.0f * bz * (q1 * q3 - q0 * q2) - mx;
    const float b2 = 2.0f * bx * (q1 * q2 - q0 * q3) + 2.0f * bz * (q0 * q1 + q2 * q3) - my;
    const float b3 = 2.0f * bx * (q0 * q2 + q1 * q3) + 2.0f * bz * (0.5f - q1 * q1 - q2 * q2) - mz;

    // Gradient J_g^T f_g + J_b^T f_b.
    float s0 = -2.0f * q2 * g1 + 2.0f * q1 * g2                                 //
               - 2.0f * bz * q2 * b1 + (-2.0f * bx * q3 + 2.0f * bz * q1) * b2  //
               + 2.0f * bx * q2 * b3;
    float s1 = 2.0f * q3 * g1 + 2.0f * q0 * g2 - 4.0f * q1 * g3                //
               + 2.0f * bz * q3 * b1 + (2.0f * bx * q2 + 2.0f * bz * q0) * b2  //
               + (2.0f * bx * q3 - 4.0f * bz * q1) * b3;
    float s2 = -2.0f * q0 * g1 + 2.0f * q3 * g2 - 4.0f * q2 * g3  //
               + (-4.0f * bx * q2 - 2.0f * bz * q0) * b1          //
               + (2.0f * bx * q1 + 2.0f * bz * q3) * b2           //
               + (2.0f * bx * q0 - 4.0f * bz * q2) * b3;
    float s3 = 2.0f * q1 * g1 + 2.0f * q2 * g2            //
               + (-4.0f * bx * q3 + 2.0f * bz * q1) * b1  //
               + (-2.0f * bx * q0 + 2.0f * bz * q2) * b2  //
               + 2.0f * bx * q1 * b3;
    // Gravity and field terms are summed first and normalised together, so the total correction
    // rate is beta however large the errors are. With beta = 0.1 and dt = 1/125 the quaternion
    // moves by 0.0008 per update.
    normalise_step(s0, s1, s2, s3);
    integrate(f, gx, gy, gz, s0, s1, s2, s3);
}

}  // namespace orvo_bench
