/* The board's output line: one sample of an MPU-9250 (gyroscope and
 * accelerometer MPU-6500, magnetometer AK8963) as the line orvo_stream and
 * the do-it-yourself headset library read:
 *
 *     time,gx,gy,gz,ax,ay,az,mx,my,mz CR LF
 *
 * time in seconds (6 decimals), gyroscope in deg/s (3 decimals),
 * accelerometer in g (4 decimals), magnetometer in microtesla (2 decimals);
 * comma-separated, no spaces, decimal point. Axes already those of the
 * library: x forward (the chip's x arrow), y right, z down, so a board lying
 * flat, component side up, reads about 0,0,-1 g.
 *
 * Plain C with integer arithmetic only: the same text on the board and in
 * the native tests. */
#ifndef ORVO_SENSOR_LINE_H
#define ORVO_SENSOR_LINE_H

#include <stddef.h>
#include <stdint.h>

/* The sensor's ranges as the sketch sets them, and the counts' scales as
 * rationals: value = raw * NUM / DEN in the printed unit's smallest step. */
#define ORVO_GYRO_RANGE_DPS 500 /* GYRO_CONFIG 0x08: 65.5 counts per deg/s */
#define ORVO_ACC_RANGE_G 4      /* ACCEL_CONFIG 0x08: 8192 counts per g */
#define ORVO_GYRO_MDPS_NUM 2000 /* millidegrees per second: raw * 1000 / 65.5 */
#define ORVO_GYRO_MDPS_DEN 131
#define ORVO_ACC_DECIMILLI_NUM 625 /* 1/10000 g: raw * 10000 / 8192 */
#define ORVO_ACC_DECIMILLI_DEN 512
/* AK8963, 16 bits: 0.15 uT per count, times the fuse ROM's sensitivity
 * adjustment (ASA + 128) / 256; in 1/100 uT: raw * 15 * (ASA + 128) / 256. */
#define ORVO_MAG_CENTI_NUM 15
#define ORVO_MAG_CENTI_DEN 256

/* Longest line with its CR LF and a terminating NUL. */
#define ORVO_LINE_MAX 112

/* One sample as the chips give it: counts in each chip's own axes. */
struct orvo_raw_sample {
    uint64_t time_us;   /* microseconds since start */
    int16_t gyro[3];    /* MPU-6500 axes: x, y in the chip's plane, z out of its top */
    int16_t acc[3];     /* the same axes */
    int16_t mag[3];     /* AK8963 axes: x = MPU y, y = MPU x, z = -MPU z */
    uint8_t mag_asa[3]; /* AK8963 fuse ROM ASAX, ASAY, ASAZ */
};

/* raw * num / den rounded half away from zero; |raw * num| must stay
 * below 2^31 (true for every scale above). */
static inline int32_t orvo_scale(int32_t raw, int32_t num, int32_t den) {
    const int32_t p = raw * num;
    return p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den);
}

/* Writes v / 10^decimals in fixed point at p; returns the end. */
static inline char* orvo_put_fixed(char* p, int64_t v, int decimals) {
    char digits[24];
    int n = 0, i;
    uint64_t u;
    if (v < 0) *p++ = '-';
    u = v < 0 ? (uint64_t)0 - (uint64_t)v : (uint64_t)v;
    do {
        digits[n++] = (char)('0' + (int)(u % 10u));
        u /= 10u;
    } while (u != 0u || n <= decimals);
    for (i = n - 1; i >= 0; --i) {
        *p++ = digits[i];
        if (i == decimals && decimals > 0) *p++ = '.';
    }
    return p;
}

/* The sample in the library's axes, in the printed units' smallest steps:
 * gyro in mdeg/s, acc in 1/10000 g, mag in 1/100 uT. The chip frame has z
 * up; a half turn about x gives z down (x, -y, -z). The AK8963's axes are
 * first turned into the MPU-6500's (y, x, -z). */
static inline void orvo_library_axes(const struct orvo_raw_sample* s, int32_t gyro[3], int32_t acc[3], int32_t mag[3]) {
    int32_t m[3];
    int i;
    for (i = 0; i < 3; ++i) {
        gyro[i] = orvo_scale(s->gyro[i], ORVO_GYRO_MDPS_NUM, ORVO_GYRO_MDPS_DEN);
        acc[i] = orvo_scale(s->acc[i], ORVO_ACC_DECIMILLI_NUM, ORVO_ACC_DECIMILLI_DEN);
        m[i] = orvo_scale(s->mag[i], ORVO_MAG_CENTI_NUM * ((int32_t)s->mag_asa[i] + 128), ORVO_MAG_CENTI_DEN);
    }
    gyro[1] = -gyro[1];
    gyro[2] = -gyro[2];
    acc[1] = -acc[1];
    acc[2] = -acc[2];
    /* MPU frame (m[1], m[0], -m[2]), then (x, -y, -z). */
    mag[0] = m[1];
    mag[1] = -m[0];
    mag[2] = m[2];
}

/* Formats the line with its CR LF and a NUL into out (at least
 * ORVO_LINE_MAX bytes); returns its length without the NUL. */
static inline size_t orvo_format_line(const struct orvo_raw_sample* s, char* out) {
    int32_t g[3], a[3], m[3];
    char* p = out;
    int i;
    orvo_library_axes(s, g, a, m);
    p = orvo_put_fixed(p, (int64_t)s->time_us, 6); /* below 2^63 us: 292,000 years */
    for (i = 0; i < 3; ++i) {
        *p++ = ',';
        p = orvo_put_fixed(p, g[i], 3);
    }
    for (i = 0; i < 3; ++i) {
        *p++ = ',';
        p = orvo_put_fixed(p, a[i], 4);
    }
    for (i = 0; i < 3; ++i) {
        *p++ = ',';
        p = orvo_put_fixed(p, m[i], 2);
    }
    *p++ = '\r';
    *p++ = '\n';
    *p = '\0';
    return (size_t)(p - out);
}

#endif
