/* Runs the estimator on fixed simulated streams and writes every sample's
 * result in full precision, for comparing builds. The streams are made with
 * the library's own sin/cos and integer noise, so every build reads the
 * same input. Usage: orvoahrs_stream OUT.txt */
#include <stdio.h>

#include "ahrs_math.h"
#include "orvoahrs.h"

/* One simulated run. The int fields are flags: jitter varies the step, nine_axis passes the
   magnetometer, disturb bends the field for a while, bad plants faulty readings, gyro_deg feeds
   deg/s. */
typedef struct {
    const char* name;
    double rate_hz;
    int jitter, nine_axis, disturb, bad, gyro_deg;
    long samples;
} Stream;

/* Shared by all streams and never reseeded, so an added stream or an extra noise() call changes
   the input of everything after it. */
static unsigned long long rng = 88172645463325252ull;
static double noise(void) { /* uniform in [-1, 1) */
    rng ^= rng << 13;
    rng ^= rng >> 7;
    rng ^= rng << 17;
    /* The top 53 bits fit a double exactly; dividing by 2^52 gives [0, 2), then 1 is subtracted. */
    return (double)(long long)(rng >> 11) / 4503599627370496.0 - 1.0;
}

static void run(FILE* out, const Stream* s) {
    OrvoAhrsParams p;
    orvoahrs_default_params(&p);
    p.gyro_unit = s->gyro_deg ? ORVOAHRS_GYRO_DEG_S : ORVOAHRS_GYRO_RAD_S;
    OrvoAhrs ahrs;
    orvoahrs_init(&ahrs, &p, 1.0 / s->rate_hz);
    double q[4] = {1, 0, 0, 0}, t = 0.0;
    const double field[3] = {20.3, 0.0, 43.5}, bias[3] = {0.004, -0.006, 0.003};
    for (long k = 0; k < s->samples; ++k) {
        /* With jitter the step is 0.8 to 1.2 periods, about 2.8 to 4.2 ms at 286 Hz. */
        double dt = (1.0 / s->rate_hz) * (s->jitter ? 1.0 + 0.2 * noise() : 1.0);
        double w[3] = {0, 0, 0}, a_e[3] = {0, 0, 0};
        /* The first 5 s stay still, longer than the default 1.5 s rest time, so rest comes before
           motion. */
        if (t > 5.0) {
            double s1, c1, s2, c2, s3, c3;
            ahrs_sincos(1.3 * t, &s1, &c1);
            ahrs_sincos(0.7 * t + 0.4, &s2, &c2);
            ahrs_sincos(0.23 * t, &s3, &c3);
            w[0] = 1.5 * s1 * c3;
            w[1] = 2.0 * s2;
            w[2] = 4.0 * s3 * c1;
            a_e[0] = 3.0 * c2;
            a_e[1] = 2.0 * s1;
        }
        double dq[4], rv[3] = {w[0] * dt, w[1] * dt, w[2] * dt};
        ahrs_quat_from_rotvec(rv, dq);
        ahrs_qmul(q, dq, q);
        ahrs_qnormalise(q);
        /* The conjugate turns earth vectors into body axes, where the sensors read. */
        double qc[4] = {q[0], -q[1], -q[2], -q[3]};
        double f_e[3] = {a_e[0], a_e[1], a_e[2] - 9.81}, m_e[3] = {field[0], field[1], field[2]};
        /* 25 units east raise the norm from 48.0 to 54.1 (13 %) and lower the dip from 65 to about
           53.5 degrees, both past the default limits. */
        if (s->disturb && t > 20.0 && t < 35.0) m_e[1] += 25.0;
        double g[3], acc[3], mag[3];
        ahrs_rotate(qc, f_e, acc);
        ahrs_rotate(qc, m_e, mag);
        for (int i = 0; i < 3; ++i) {
            g[i] = w[i] + bias[i] + 0.01 * noise();
            if (s->gyro_deg) g[i] *= 180.0 / AHRS_PI;
            acc[i] += 0.05 * noise();
            mag[i] += 0.5 * noise();
        }
        /* Sensor, axis and value rotate with k: k = 0 puts a NaN in gyro x, k = 997 puts 120 in
           accelerometer z. */
        if (s->bad && k % 997 == 0) {
            /* 120: an accelerometer reading (m/s^2) of about 12 g, inside the
             * limit with a reduced weight; 5e4: beyond every limit but the
             * magnetometer's norm test */
            const double bads[6] = {1.0 / 0.0 - 1.0 / 0.0, 1.0 / 0.0, -1e300, 3e12, 120.0, 5e4};
            double* v[3] = {g, acc, mag};
            v[k % 3][(k / 3) % 3] = bads[(k / 7) % 6];
        }
        /* A dt of 0.0 selects the fixed period given to orvoahrs_init. */
        int st = orvoahrs_update(&ahrs, g, acc, s->nine_axis ? mag : NULL, s->jitter ? dt : 0.0);
        t += dt;
        double e[4], r, pch, y;
        orvoahrs_quaternion(&ahrs, e);
        orvoahrs_euler(&ahrs, &r, &pch, &y);
        /* 17 significant digits identify a double uniquely, so a text diff shows even last-bit
           differences. */
        fprintf(out, "%s %ld %d %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", s->name, k, st, e[0], e[1], e[2], e[3], r,
                pch, y);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: orvoahrs_stream OUT.txt\n");
        return 2;
    }
    FILE* out = fopen(argv[1], "w");
    if (!out) return 2;
    const Stream streams[] = {
        {"nine_125", 125.0, 0, 1, 0, 0, 0, 7500},
        {"six_286_jitter", 286.0, 1, 0, 0, 0, 1, 12000},
        {"nine_disturbed_bad", 200.0, 0, 1, 1, 1, 0, 9000},
        {"nine_1000_jitter", 1000.0, 1, 1, 0, 0, 1, 20000},
        {"nine_50", 50.0, 0, 1, 1, 0, 0, 3000},
    };
    for (unsigned i = 0; i < sizeof streams / sizeof streams[0]; ++i) run(out, &streams[i]);
    /* Closing flushes buffered output, so a failure here must also fail the run. */
    return fclose(out) == 0 ? 0 : 2;
}
