#include <math.h>

#include "ahrs_mag_lag.h"
#include "ahrs_math.h"
#include "ahrs_stages.h"

/* Time constant of the candidate field's mean. */
static const double CANDIDATE_TAU_S = 1.0;

void ahrs_mag_reset(OrvoAhrs* ahrs) {
    ahrs->heading_rad = 0.0;
    ahrs->mag_norm_lp = ahrs->mag_dip_lp = 0.0;
    ahrs->mag_ref_norm = ahrs->mag_ref_dip = 0.0;
    ahrs->mag_cand_norm = ahrs->mag_cand_dip = 0.0;
    ahrs->mag_cand_time_s = -1.0; /* no candidate yet */
    ahrs->mag_undisturbed_s = 0.0;
    ahrs->mag_reject_s = 0.0;
    ahrs->mag_recovery_s = 0.0;
    ahrs->mag_count = 0.0;
    ahrs->mag_ref_valid = 0;
    ahrs->mag_disturbed = 0;
    ahrs_mag_lag_reset(ahrs);
}

static int off_reference(const OrvoAhrsParams* p, double norm, double dip, double ref_norm, double ref_dip) {
    double dn = norm - ref_norm, dd = dip - ref_dip;
    if (dn < 0.0) dn = -dn;
    if (dd < 0.0) dd = -dd;
    return dn > p->mag_norm_fraction * ref_norm || dd > p->mag_dip_deg * AHRS_DEG;
}

/* How far the field is within the disturbance limits, as a weight of the
 * heading correction: 1 on the reference, falling to 0 at either limit. A
 * nearby magnet bends the field's direction as it changes its norm and dip;
 * the gain falls in proportion to each of the two deviations. */
static double field_trust(const OrvoAhrs* ahrs, double norm, double dip) {
    const OrvoAhrsParams* p = &ahrs->params;
    if (!ahrs->mag_ref_valid) return 1.0;
    double un = fabs(norm - ahrs->mag_ref_norm) / (p->mag_norm_fraction * ahrs->mag_ref_norm);
    double ud = fabs(dip - ahrs->mag_ref_dip) / (p->mag_dip_deg * AHRS_DEG);
    if (!(un < 1.0) || !(ud < 1.0)) return 0.0;
    return (1.0 - un) * (1.0 - ud);
}

/* A steady field that is not the reference becomes it: the first after
 * mag_new_first_s, later ones after mag_new_s of turning (a field fixed to the
 * body changes its norm and dip as the body turns, the earth's does not). */
static void learn_reference(OrvoAhrs* ahrs, double norm, double dip, double turn_rate, double dt) {
    const OrvoAhrsParams* p = &ahrs->params;
    if (ahrs->mag_cand_time_s < 0.0 || off_reference(p, norm, dip, ahrs->mag_cand_norm, ahrs->mag_cand_dip)) {
        ahrs->mag_cand_norm = norm;
        ahrs->mag_cand_dip = dip;
        ahrs->mag_cand_time_s = 0.0;
        return;
    }
    double k = ahrs_lp_gain(dt, CANDIDATE_TAU_S);
    ahrs->mag_cand_norm += k * (norm - ahrs->mag_cand_norm);
    ahrs->mag_cand_dip += k * (dip - ahrs->mag_cand_dip);
    if (!ahrs->mag_ref_valid) {
        ahrs->mag_cand_time_s += dt;
        if (ahrs->mag_cand_time_s >= p->mag_new_first_s) {
            ahrs->mag_ref_norm = ahrs->mag_cand_norm;
            ahrs->mag_ref_dip = ahrs->mag_cand_dip;
            ahrs->mag_ref_valid = 1;
        }
        return;
    }
    if (turn_rate >= p->mag_new_min_gyro_deg_s * AHRS_DEG) ahrs->mag_cand_time_s += dt;
    if (ahrs->mag_cand_time_s >= p->mag_new_s) {
        ahrs->mag_ref_norm = ahrs->mag_cand_norm;
        ahrs->mag_ref_dip = ahrs->mag_cand_dip;
        ahrs->mag_cand_time_s = 0.0;
    }
}

int ahrs_mag_step(OrvoAhrs* ahrs, const double q6[4], const double down[3], const double mag[3], const double rate[3],
                  double turn_rate, double dt) {
    const OrvoAhrsParams* p = &ahrs->params;
    double m[3];
    ahrs_mag_lag_compensate(ahrs, rate, mag, m);
    ahrs_rotate(q6, m, m);
    double horiz = sqrt(m[0] * m[0] + m[1] * m[1]);
    double norm = ahrs_norm3(m);
    if (!(norm > 0.0)) return 0;
    double dip = ahrs_atan2(m[2], horiz);
    if (ahrs->mag_count == 0.0 && ahrs->mag_cand_time_s < 0.0) {
        ahrs->mag_norm_lp = norm;
        ahrs->mag_dip_lp = dip;
    }
    double kc = ahrs_lp_gain(dt, p->mag_current_tau_s);
    ahrs->mag_norm_lp += kc * (norm - ahrs->mag_norm_lp);
    ahrs->mag_dip_lp += kc * (dip - ahrs->mag_dip_lp);
    norm = ahrs->mag_norm_lp;
    dip = ahrs->mag_dip_lp;

    learn_reference(ahrs, norm, dip, turn_rate, dt);
    int off = ahrs->mag_ref_valid && off_reference(p, norm, dip, ahrs->mag_ref_norm, ahrs->mag_ref_dip);
    ahrs->mag_undisturbed_s = off ? 0.0 : ahrs->mag_undisturbed_s + dt;
    int sound = !ahrs->mag_ref_valid || (!off && ahrs->mag_undisturbed_s >= p->mag_min_undisturbed_s);

    double tau = p->tau_mag_s;
    if (sound) {
        if (ahrs->mag_reject_s > 0.0) {
            /* the heading may have drifted while held: catch up faster, for a
             * time bounded by the length of the disturbance */
            double held = ahrs->mag_reject_s < p->mag_max_rejection_s ? ahrs->mag_reject_s : p->mag_max_rejection_s;
            ahrs->mag_recovery_s = held;
            ahrs->mag_reject_s = 0.0;
        }
        ahrs->mag_disturbed = 0;
        if (ahrs->mag_recovery_s > 0.0) {
            tau /= p->mag_recovery_factor;
            ahrs->mag_recovery_s -= dt * p->mag_recovery_factor;
        }
    } else {
        ahrs->mag_disturbed = 1;
        ahrs->mag_reject_s += dt;
        /* held on the gyroscope for at most mag_max_rejection_s */
        if (ahrs->mag_reject_s <= p->mag_max_rejection_s) return 0;
    }
    if (!(horiz > 1e-9 * norm)) return 0; /* field vertical: no heading in it */

    double k = ahrs_lp_gain(dt, tau);
    ahrs->mag_count += 1.0;
    int settled = 1.0 / ahrs->mag_count <= k; /* past the start's running mean */
    if (!settled) k = 1.0 / ahrs->mag_count;
    double trust = ahrs->mag_disturbed ? 1.0 : field_trust(ahrs, norm, dip); /* past the hold: the field as it is */
    k *= trust;
    /* the field's horizontal part points north once turned by the heading */
    double err = ahrs_wrap(-ahrs_atan2(m[1], m[0]) - ahrs->heading_rad);
    if (!ahrs->mag_disturbed && ahrs->mag_ref_valid && trust > 0.5 && settled)
        ahrs_mag_lag_learn(ahrs, down, rate, err, dt);
    ahrs->heading_rad = ahrs_wrap(ahrs->heading_rad + k * err);
    return 1;
}
