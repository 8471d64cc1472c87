// Writes the estimator fuzzer's starting corpus into the directory given:
// short simulated streams (rest, turns, a disturbed field, bad values) in the
// harness's step format, with each set-up byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "seed_file.h"

namespace {

using seed_file::write;

void put(std::vector<uint8_t>& out, double v) { seed_file::put_double(out, v); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvoahrs_fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Only bit 0 of the set-up byte varies, so the harness keeps its default parameters and 1/125
    // s period, which the 0.008 s step matches.
    for (int setup = 0; setup < 2; ++setup) {
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<uint8_t> s{static_cast<uint8_t>(setup)};
            double yaw = 0.0;
            for (int k = 0; k < 300; ++k) {
                double t = k * 0.008;
                double wz = kind == 0 ? 0.0 : 1.5 * std::sin(3.0 * t);
                yaw += wz * 0.008;
                // With bit 0 set the harness takes rates in deg/s, so the same motion is converted
                // from rad/s.
                double scale = setup ? 57.29577951308232 : 1.0;
                // The horizontal field is turned by -yaw, which keeps the magnetometer consistent
                // with the integrated rate wz.
                double v[10] = {0.01 * scale,         -0.02 * scale,         wz * scale, 0.0, 0.0, -9.81,
                                20.0 * std::cos(yaw), -20.0 * std::sin(yaw), 43.0,       0.0};
                if (kind == 2 && k > 150) v[7] += 30.0;
                // Bad values move through the channels: k = 37 puts NaN in v[7], k = 74 infinity
                // in v[4].
                if (kind == 3 && k % 37 == 0) v[k % 10] = (k % 2) ? nan : inf;
                // Control bit 3 makes the harness check the Euler angles; bits 0..2 stay clear, so
                // no sensor is passed as NULL.
                s.push_back(static_cast<uint8_t>(k % 50 == 0 ? 8 : 0));
                for (double x : v) put(s, x);
            }
            write(dir + "/stream_" + std::to_string(setup) + "_" + std::to_string(kind), s);
        }
    }
    return 0;
}
