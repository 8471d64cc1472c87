/*
 * Reads a CSV log into samples for the tracker. After the header, each non-empty line gives one
 * sample from its first ten columns; the first column is parsed but not used, since the increments
 * assume a fixed row length.
 */
#include "recording.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvo_bench {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRowSeconds = 0.01;
constexpr double kSigns[3] = {1, -1, -1};
// As init_record's accelerometer converter.
constexpr double kAccOffsetZ = 512.0;
constexpr double kAccScaleZ = 256.0;

}  // namespace

std::vector<Sample> recording_samples(const std::string& csv_path) {
    std::ifstream in(csv_path);
    if (!in) throw std::runtime_error("cannot read " + csv_path);
    std::string line;
    std::getline(in, line);  // header
    std::vector<Sample> out;
    // Counts the header and blank lines too, so the number in an error is the line number in the
    // file.
    int row = 1;
    while (std::getline(in, line)) {
        ++row;
        if (line.empty()) continue;
        double v[10];
        std::istringstream fields(line);
        for (double& x : v) {
            std::string f;
            if (!std::getline(fields, f, ','))
                throw std::runtime_error(csv_path + ": short row " + std::to_string(row));
            x = std::stod(f);
        }
        Sample s{};
        for (int i = 0; i < 3; ++i) {
            s.gyro_incr[i] = kSigns[i] * v[1 + i] * kDegToRad * kRowSeconds;
            s.gyro_sign_ref[i] = s.gyro_incr[i];
            s.acc[i] = kSigns[i] * v[4 + i];
            s.mag[i] = kSigns[i] * v[7 + i];
        }
        // With z up at rest, column 6 reads 1 g, acc[2] becomes -1 and the raw value 512 - 256 =
        // 256.
        s.acc_raw_z = std::round(kAccOffsetZ + kAccScaleZ * s.acc[2]);
        out.push_back(s);
    }
    if (out.empty()) throw std::runtime_error(csv_path + ": no rows");
    return out;
}

}  // namespace orvo_bench
