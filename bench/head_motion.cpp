#include "head_motion.h"

#include <cmath>
#include <cstring>

#include "euler_rotation.h"

namespace orvo_bench {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kDt = 1.0 / 125.0;

// Sensor model (sensitivity 2 thousandths of an offset unit per deg/s).
constexpr double kSensitivity = 2.0;
const double kGyroStep = 4.0 / 1023.0 / kSensitivity * 1000.0 * kDeg / 125.0;  // rad per sample
constexpr double kGyroBias[3] = {0.004, -0.003, 0.002};                        // rad/s
constexpr double kGyroNoise = 0.01;                                            // rad/s
constexpr double kAccNoise = 0.004;                                            // g
constexpr double kField = 500.0;                                               // sensor units
constexpr double kInclination = 60.0 * kDeg;
constexpr double kMagNoise = 1.5;
constexpr double kAccOffsetZ = 512.0;
constexpr double kAccScaleZ = 256.0;

// One move: the head turns by (roll, pitch, yaw) degrees over `seconds`,
// with a raised-cosine speed profile (zero speed at both ends).
struct Move {
    double seconds;
    double roll, pitch, yaw;
};

constexpr Move kScript[] = {
    {2.0, 0, 0, 0},                                                 // rest, level
    {1.0, 0, 0, 90},                                                // turn right
    {1.0, 0, 0, 0},       {0.6, 0, -30, 0},                         // look down
    {0.8, 0, 0, 0},       {0.6, 0, 30, 0},      {1.2, 0, 0, -150},  // fast turn left (peak 250 deg/s)
    {0.5, 25, 0, 0},                                                // lean
    {0.5, 0, 0, 0},       {0.5, -25, 0, 0},     {1.0, 0, 70, 0},    // look up past 60 degrees
    {1.5, 0, 0, 0},       {0.8, 0, 0, 40},                          // turn while looking up
    {1.0, 0, -70, 0},     {1.0 / 6, 0, 0, 10},                      // head shake at 3 Hz
    {1.0 / 6, 0, 0, -20}, {1.0 / 6, 0, 0, 20},  {1.0 / 6, 0, 0, -20},
    {1.0 / 6, 0, 0, 20},  {1.0 / 6, 0, 0, -10}, {1.0, 10, -15, 60},  // combined move
    {3.0, 0, 0, 0},                                                  // long rest: offset learning
    {1.0, -10, 15, -40},                                             // back to the start
    {1.0, 0, 0, 0},
};

// Small deterministic generator (xorshift64*) with Box-Muller normals.
struct Random {
    uint64_t x;
    explicit Random(uint32_t seed) : x(0x9E3779B97F4A7C15ull ^ seed) {}
    double uniform() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return static_cast<double>((x * 0x2545F4914F6CDD1Dull) >> 11) * (1.0 / 9007199254740992.0);
    }
    double normal() {
        const double u = uniform() + 1e-300;
        const double v = uniform();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * kPi * v);
    }
};

// v_body = R^T v_world with R = Rz(yaw) Ry(pitch) Rx(roll).
void to_body(const double e[3], const double w[3], double b[3]) {
    const orvo_testkit::Vec3 v =
        orvo_testkit::to_body(orvo_testkit::primary_rotation(e[0], e[1], e[2]), {w[0], w[1], w[2]});
    b[0] = v.x;
    b[1] = v.y;
    b[2] = v.z;
}

}  // namespace

std::vector<Sample> head_motion(int n, uint32_t seed) {
    Random rng(seed);
    std::vector<Sample> out;
    out.reserve(static_cast<size_t>(n));
    double euler[3] = {0, 0, 0};  // roll, pitch, yaw
    const double field[3] = {kField * std::cos(kInclination), 0.0, kField * std::sin(kInclination)};
    const double gravity[3] = {0.0, 0.0, -1.0};
    const int moves = static_cast<int>(sizeof kScript / sizeof kScript[0]);
    int move = 0;
    double t = 0;  // time into the current move
    while (static_cast<int>(out.size()) < n) {
        const Move& m = kScript[move];
        // Euler rates at the middle of the sample (raised-cosine profile).
        const double tm = t + kDt / 2;
        const double shape = (1 - std::cos(2 * kPi * tm / m.seconds)) / m.seconds;
        const double rate[3] = {m.roll * kDeg * shape, m.pitch * kDeg * shape, m.yaw * kDeg * shape};
        const double mid[3] = {euler[0] + rate[0] * kDt / 2, euler[1] + rate[1] * kDt / 2,
                               euler[2] + rate[2] * kDt / 2};
        // Body rates from Euler rates (roll, pitch, yaw; Z-Y-X order).
        const double sr = std::sin(mid[0]), cr = std::cos(mid[0]);
        const double sp = std::sin(mid[1]), cp = std::cos(mid[1]);
        const double body[3] = {rate[0] - sp * rate[2], cr * rate[1] + sr * cp * rate[2],
                                -sr * rate[1] + cr * cp * rate[2]};
        for (int i = 0; i < 3; ++i) euler[i] += rate[i] * kDt;

        Sample s;
        std::memset(&s, 0, sizeof s);
        for (int i = 0; i < 3; ++i) {
            const double w = body[i] + kGyroBias[i] + kGyroNoise * rng.normal();
            s.gyro_incr[i] = std::round(w * kDt / kGyroStep) * kGyroStep;
            s.gyro_sign_ref[i] = w;
        }
        double a[3], h[3];
        to_body(euler, gravity, a);
        to_body(euler, field, h);
        for (int i = 0; i < 3; ++i) {
            s.acc[i] = a[i] + kAccNoise * rng.normal();
            s.mag[i] = h[i] + kMagNoise * rng.normal();
            s.true_euler[i] = euler[i];
        }
        s.acc_raw_z = std::round(kAccOffsetZ + kAccScaleZ * s.acc[2]);
        out.push_back(s);

        t += kDt;
        if (t >= m.seconds - 1e-9) {
            t = 0;
            move = (move + 1) % moves;
        }
    }
    return out;
}

void init_record(TrackerState& s, int32_t mode, uint32_t options) {
    std::memset(&s, 0, sizeof s);
    s.mode_code = mode;
    s.calc_options = options;
    for (int i = 0; i < 3; ++i) {
        s.gyro_sensitivity[i] = kSensitivity;
        s.gyro_offset[i] = 2.0;
        s.gyro_deadband[i] = 1.0;
    }
    s.acc_offset_z = kAccOffsetZ;
    s.acc_scale_z = kAccScaleZ;
    s.mag_inclination_deg = 60.0;
    s.rate_tolerance_deg = 1.0;
    s.comp_gain = 0.05;
    s.mag_heading_offset = 0.0;
    s.mag_field_strength = kField;
    // Vertical field positive while body z is within 90 - 60 degrees of it.
    s.mag_z_sign_limit = -(90.0 - 60.0) * kDeg;
    s.acc_z = -1.0;
}

}  // namespace orvo_bench
