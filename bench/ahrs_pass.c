/*
 * Lets a benchmark drive the estimator through an untyped buffer: the caller allocates the
 * reported size, initialises it, runs rows through it, then reads the quaternion.
 */
#include "ahrs_pass.h"

#include "orvoahrs.h"

size_t ahrs_pass_state_size(void) { return sizeof(OrvoAhrs); }

/* The default parameters, the gyroscope in deg/s. */
int ahrs_pass_init(void* state, double period_s) {
    OrvoAhrsParams p;
    orvoahrs_default_params(&p);
    p.gyro_unit = ORVOAHRS_GYRO_DEG_S;
    return orvoahrs_init((OrvoAhrs*)state, &p, period_s);
}

void ahrs_pass_run(void* state, const double* rows, long n, int nine_axis) {
    OrvoAhrs* a = (OrvoAhrs*)state;
    for (long i = 0; i < n; ++i) {
        const double* r = rows + AHRS_PASS_ROW * i;
        /* r[0] is dt; six-axis runs pass a null magnetometer pointer. */
        orvoahrs_update(a, r + 1, r + 4, nine_axis ? r + 7 : 0, r[0]);
    }
}

void ahrs_pass_quaternion(const void* state, double q[4]) { orvoahrs_quaternion((const OrvoAhrs*)state, q); }
