/*
 * Fills, checks and edits the parameter struct that orvoahrs_init copies into the estimator. A
 * table pairs field names with byte offsets, so that a caller can list the names by index and read
 * or write a field by its name. Defaults must be filled in before the first set by name, because
 * each set checks the whole struct and not just the field it changed.
 */
#include "orvoahrs.h"

#include <stddef.h>
#include <string.h>

#include "ahrs_math.h"
#include "ahrs_stages.h"

/* The tunable parameters by name, for settings files and command lines. */
#define PARAM(name) \
    { #name, offsetof(OrvoAhrsParams, name) }
/* Each entry must be a double, since the lookup casts its offset to double*. gyro_unit and
   mag_delay_s are not listed, so they are set directly in the struct. */
static const struct {
    const char* name;
    size_t offset;
} PARAMS[] = {
    PARAM(tau_acc_s),
    PARAM(tau_mag_s),
    PARAM(rest_gyro_deg_s),
    PARAM(rest_acc_fraction),
    PARAM(rest_time_s),
    PARAM(bias_sigma_init_deg_s),
    PARAM(bias_sigma_motion_deg_s),
    PARAM(bias_sigma_rest_deg_s),
    PARAM(bias_forgetting_s),
    PARAM(bias_limit_deg_s),
    PARAM(mag_norm_fraction),
    PARAM(mag_dip_deg),
    PARAM(mag_new_first_s),
    PARAM(mag_new_s),
    PARAM(mag_new_min_gyro_deg_s),
    PARAM(mag_current_tau_s),
    PARAM(mag_min_undisturbed_s),
    PARAM(mag_max_rejection_s),
    PARAM(mag_recovery_factor),
};
#undef PARAM
#define PARAM_COUNT ((int)(sizeof PARAMS / sizeof PARAMS[0]))

void orvoahrs_default_params(OrvoAhrsParams* p) {
    p->gyro_unit = ORVOAHRS_GYRO_RAD_S;
    p->mag_delay_s = ORVOAHRS_MAG_DELAY_ESTIMATE;
    p->tau_acc_s = 3.0;
    p->tau_mag_s = 9.0;
    p->rest_gyro_deg_s = 2.0;
    p->rest_acc_fraction = 0.05;
    p->rest_time_s = 1.5;
    p->bias_sigma_init_deg_s = 0.5;
    p->bias_sigma_motion_deg_s = 0.3;
    p->bias_sigma_rest_deg_s = 0.1;
    p->bias_forgetting_s = 100.0;
    p->bias_limit_deg_s = 2.0;
    p->mag_norm_fraction = 0.1;
    p->mag_dip_deg = 10.0;
    p->mag_new_first_s = 5.0;
    p->mag_new_s = 40.0;
    p->mag_new_min_gyro_deg_s = 20.0;
    p->mag_current_tau_s = 0.05;
    p->mag_min_undisturbed_s = 0.5;
    p->mag_max_rejection_s = 60.0;
    p->mag_recovery_factor = 2.0;
}

/* Strictly positive parameters: from 1e-6 (nothing divides by less) to 1e9. */
static int positive(double x) { return x >= 1e-6 && x <= 1e9; }

/* NaN fails every range here, as its comparisons are false. mag_delay_s is either a delay within
   the limit or exactly the estimate marker; other negative values are refused. p must not be NULL. */
int ahrs_params_valid(const OrvoAhrsParams* p) {
    return (p->gyro_unit == ORVOAHRS_GYRO_RAD_S || p->gyro_unit == ORVOAHRS_GYRO_DEG_S) &&
           ((p->mag_delay_s >= 0.0 && p->mag_delay_s <= ORVOAHRS_MAG_DELAY_LIMIT_S) ||
            p->mag_delay_s == ORVOAHRS_MAG_DELAY_ESTIMATE) &&
           positive(p->tau_acc_s) && positive(p->tau_mag_s) && positive(p->rest_gyro_deg_s) &&
           positive(p->rest_acc_fraction) && ahrs_usable(p->rest_time_s, 1e9) && p->rest_time_s >= 0.0 &&
           positive(p->bias_sigma_init_deg_s) && positive(p->bias_sigma_motion_deg_s) &&
           positive(p->bias_sigma_rest_deg_s) && positive(p->bias_forgetting_s) &&
           ahrs_usable(p->bias_limit_deg_s, 1e9) && p->bias_limit_deg_s >= 0.0 && positive(p->mag_norm_fraction) &&
           positive(p->mag_dip_deg) && ahrs_usable(p->mag_new_first_s, 1e9) && p->mag_new_first_s >= 0.0 &&
           positive(p->mag_new_s) && ahrs_usable(p->mag_new_min_gyro_deg_s, 1e9) && p->mag_new_min_gyro_deg_s >= 0.0 &&
           ahrs_usable(p->mag_current_tau_s, 1e9) && p->mag_current_tau_s >= 0.0 &&
           ahrs_usable(p->mag_min_undisturbed_s, 1e9) && p->mag_min_undisturbed_s >= 0.0 &&
           ahrs_usable(p->mag_max_rejection_s, 1e9) && p->mag_max_rejection_s >= 0.0 && p->mag_recovery_factor >= 1.0 &&
           p->mag_recovery_factor < 1e9;
}

/* Counting up from 0 until NULL visits the whole table. */
const char* orvoahrs_param_name(int index) { return index >= 0 && index < PARAM_COUNT ? PARAMS[index].name : NULL; }

/* Returns a pointer into params itself, or NULL for an unknown name; a write through it skips the
   range check. */
double* orvoahrs_param_field(OrvoAhrsParams* params, const char* name) {
    if (!params || !name) return NULL;
    for (int i = 0; i < PARAM_COUNT; ++i) {
        if (strcmp(PARAMS[i].name, name) == 0) return (double*)((char*)params + PARAMS[i].offset);
    }
    return NULL;
}

int orvoahrs_param_set(OrvoAhrsParams* params, const char* name, double value) {
    double* field = orvoahrs_param_field(params, name);
    if (!field) return -1;
    double old = *field;
    *field = value;
    /* A refused value leaves the struct as it was: tau_acc_s set to 0 gives -2 and keeps 3.0,
       while rest_time_s accepts 0. Another field already out of range also gives -2. */
    if (!ahrs_params_valid(params)) {
        *field = old;
        return -2;
    }
    return 0;
}
