/* One pass of orvoahrs_update over a stream, compiled once against the
 * current estimator and once against an older build of it (whose symbols,
 * these included, carry a prefix), so that both run in one process. */
#ifndef ORVO_BENCH_AHRS_PASS_H
#define ORVO_BENCH_AHRS_PASS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A stream row: dt (s), gyroscope (deg/s), accelerometer, magnetometer. */
enum { AHRS_PASS_ROW = 10 };

#define AHRS_PASS_DECLARE(prefix)                                                       \
    size_t prefix##ahrs_pass_state_size(void);                                          \
    int prefix##ahrs_pass_init(void* state, double period_s);                           \
    void prefix##ahrs_pass_run(void* state, const double* rows, long n, int nine_axis); \
    void prefix##ahrs_pass_quaternion(const void* state, double q[4]);

AHRS_PASS_DECLARE()

#ifdef __cplusplus
}
#endif

#endif
