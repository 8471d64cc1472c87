// Yardstick for the benchmarks: a single-precision gradient-descent AHRS
// update (IMU and MARG forms), written from the published filter equations.
#ifndef ORVO_BENCH_MADGWICK_H
#define ORVO_BENCH_MADGWICK_H

namespace orvo_bench {

struct Madgwick {
    float q0 = 1, q1 = 0, q2 = 0, q3 = 0;  // body-to-earth quaternion
    float beta = 0.1f;                     // gradient step gain
    float dt = 1.0f / 125.0f;              // sample period, s
};

// gyro in rad/s, accelerometer (any scale, pointing "up" at rest) and
// magnetometer (any scale). A zero accelerometer or magnetometer vector
// skips that correction.
void madgwick_marg(Madgwick& f, float gx, float gy, float gz, float ax, float ay, float az, float mx, float my,
                   float mz);
void madgwick_imu(Madgwick& f, float gx, float gy, float gz, float ax, float ay, float az);

}  // namespace orvo_bench

#endif
