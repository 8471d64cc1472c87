// libFuzzer target for the attitude estimator (orvoahrs).
//
// Input: byte 0 picks the set-up: bit 0 the gyroscope unit, bit 1 parameters
// from the input (then the next 19 x 8 bytes are the tunable parameters, as
// raw doubles, in orvoahrs_param_name order), bit 2 the sample period from
// the next 8 bytes (else 1/125 s). Every further step is one control byte
// and ten raw doubles (gyroscope, accelerometer, magnetometer, dt; a short
// step is padded with zeros): control bits 0..2 pass each sensor as NULL,
// bit 3 reads the outputs after the call.
//
// Checks beside ASan/UBSan: the state lives in an exactly-sized heap block;
// after every call the attitude is a finite unit quaternion, the angles are
// finite and in range, the bias is finite and within its limit, the state's
// filters hold finite values; a second run of the same input gives the same
// state bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "orvoahrs.h"

namespace {

constexpr int kParams = 19;

[[noreturn]] void fail(const char* what, long step) {
    std::fprintf(stderr, "orvoahrs_fuzz: %s after step %ld\n", what, step);
    std::abort();
}

bool finite_all(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

void check(const OrvoAhrs& a, long step, bool read_outputs) {
    double q[4], q6[4], b[3];
    orvoahrs_quaternion(&a, q);
    orvoahrs_quaternion_6axis(&a, q6);
    orvoahrs_gyro_bias(&a, b);
    if (!finite_all(q, 4) || !finite_all(q6, 4)) fail("non-finite attitude", step);
    double n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (std::fabs(n - 1.0) > 1e-9) fail("attitude not a unit quaternion", step);
    if (!finite_all(b, 3)) fail("non-finite bias", step);
    double lim = a.params.bias_limit_deg_s * (3.14159265358979323846 / 180.0);
    for (double x : a.bias)
        if (std::fabs(x) > lim) fail("bias beyond its limit", step);
    if (!finite_all(a.q_gyro, 4) || !finite_all(a.q_inc, 4) || !finite_all(a.bias_p, 9) ||
        !finite_all(a.acc_lp.z1, 8) || !finite_all(a.acc_lp.z2, 8) || !finite_all(a.bias_lp.z1, 8) ||
        !finite_all(a.bias_lp.z2, 8) || !std::isfinite(a.heading_rad) || !std::isfinite(a.acc_norm_lp) ||
        !std::isfinite(a.mag_norm_lp) || !std::isfinite(a.mag_ref_norm))
        fail("non-finite state", step);
    if (read_outputs) {
        double r, p, y;
        orvoahrs_euler(&a, &r, &p, &y);
        const double pi = 3.14159265358979323846;
        if (!(std::fabs(r) <= pi && std::fabs(p) <= pi / 2 + 1e-12 && std::fabs(y) <= pi))
            fail("angle out of range", step);
    }
}

double take_double(const uint8_t*& p, const uint8_t* end) {
    uint8_t b[8] = {0};
    size_t n = end - p < 8 ? static_cast<size_t>(end - p) : 8;
    std::memcpy(b, p, n);
    p += n;
    double v;
    std::memcpy(&v, b, 8);
    return v;
}

// Runs the input on a zeroed state; false when the input's sample period is
// refused (a refused parameter set would be a fault: the setters check it).
bool run(const uint8_t* data, size_t size, OrvoAhrs* a) {
    std::memset(a, 0, sizeof *a);
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    uint8_t setup = size ? *p++ : 0;
    OrvoAhrsParams params;
    orvoahrs_default_params(&params);
    params.gyro_unit = (setup & 1) ? ORVOAHRS_GYRO_DEG_S : ORVOAHRS_GYRO_RAD_S;
    if (setup & 2) {
        for (int i = 0; i < kParams; ++i) {
            double v = take_double(p, end);
            orvoahrs_param_set(&params, orvoahrs_param_name(i), v);  // refused values leave the default
        }
    }
    double period = (setup & 4) ? take_double(p, end) : 1.0 / 125.0;
    if (orvoahrs_init(a, &params, period) != 0) {
        if (period >= ORVOAHRS_DT_MIN_S && period <= ORVOAHRS_DT_LIMIT_S)
            fail("orvoahrs_init refused checked parameters", -1);
        return false;
    }
    long step = 0;
    while (p < end) {
        uint8_t control = *p++;
        double v[10];
        for (double& x : v) x = take_double(p, end);
        orvoahrs_update(a, (control & 1) ? nullptr : v, (control & 2) ? nullptr : v + 3,
                        (control & 4) ? nullptr : v + 6, v[9]);
        check(*a, step++, control & 8);
    }
    check(*a, step, true);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<OrvoAhrs> a(new OrvoAhrs), b(new OrvoAhrs);
    if (!run(data, size, a.get())) return 0;
    run(data, size, b.get());
    if (std::memcmp(a.get(), b.get(), sizeof(OrvoAhrs)) != 0) fail("second run differs", -1);
    return 0;
}
