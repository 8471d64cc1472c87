// Writes the fuzzer's starting corpus into the directory given: for each
// mode (the four and one outside them) and a few option sets, a record warmed
// up on the test kit's head tour, followed by steps that feed further samples
// and call the pipeline, plus one sequence of every single export.
// With --edge, writes the hand-made edge records kept in fuzz/regressions/.
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "head_stream.h"
#include "orvomath.h"
#include "seed_file.h"

namespace {

using seed_file::write;

void put_input(std::vector<uint8_t>& out, int field, double v) {
    out.push_back(static_cast<uint8_t>((field << 4) | 9));
    seed_file::put_double(out, v);
}

// Record bytes, then 30 pipeline calls, then each export once.
std::vector<uint8_t> with_steps(const TrackerState& s) {
    std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(&s), reinterpret_cast<const uint8_t*>(&s) + sizeof s);
    bytes.insert(bytes.end(), 30, 0);
    for (int k = 1; k <= 8; ++k) bytes.push_back(static_cast<uint8_t>(k));
    return bytes;
}

// The starting record of the seeds: the streams' sensor model.
void init_record(TrackerState& s, int32_t mode, uint32_t options) { s = orvo_testkit::stream_start(mode, options, 0); }

// A fresh head tour (the same for every seed).
orvo_testkit::HeadStream tour() {
    static const double bias[3] = {2.012, 1.991, 2.015};
    return orvo_testkit::HeadStream(orvo_testkit::kHeadTour, 1.0, orvo_testkit::Quat{0.2, 0.01, 0, 0.98}.normalized(),
                                    bias, false);
}

int write_edges(const std::string& dir) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int n = 0;
    auto emit = [&](const char* name, const TrackerState& s) {
        write(dir + "/" + name, with_steps(s));
        ++n;
    };
    for (int32_t mode : {ORVO_MODE_222, ORVO_MODE_1023}) {
        const std::string m = std::to_string(mode);
        TrackerState s;
        // Stillness counts far above the contract's 38, in either frame.
        for (uint8_t alt : {uint8_t(0), uint8_t(1)}) {
            init_record(s, mode, ORVO_OPT_ALL);
            std::memset(s.gyro_still_count, 255, sizeof s.gyro_still_count);
            s.euler_alt_frame = alt;
            emit(("edge-still-count-255-" + m + (alt ? "-alt" : "")).c_str(), s);
        }
        // NaN and infinite inputs and orientation.
        init_record(s, mode, ORVO_OPT_ALL);
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = i == 1 ? nan : inf;
        s.acc_x = nan;
        s.mag_y = -inf;
        s.orient_pitch = nan;
        emit(("edge-nan-inf-" + m).c_str(), s);
        // Largest finite increments: rate norm overflows to infinity.
        init_record(s, mode, ORVO_OPT_ALL);
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 1e308;
        emit(("edge-huge-rate-" + m).c_str(), s);
        // Pitch exactly at the library's pi/2: cos is tiny, tan huge.
        init_record(s, mode, ORVO_OPT_ALL);
        s.orient_pitch = 1.570796326794895;
        s.orient_pitch_alt = 1.570796326794895;
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 0.01;
        emit(("edge-pitch-half-pi-" + m).c_str(), s);
        // Zero sensitivity, counters at the int8 limits, request pending.
        init_record(s, mode, ORVO_OPT_ALL);
        std::memset(s.gyro_sensitivity, 0, sizeof s.gyro_sensitivity);
        s.comp_still_count = 127;
        s.comp_rest_count = -128;
        s.comp_calib_request = 127;
        emit(("edge-counters-sensitivity-0-" + m).c_str(), s);
        // Huge finite carried values: orientation, dead-band offset, offset, field.
        init_record(s, mode, ORVO_OPT_ALL);
        s.orient_yaw = 1e308;
        s.orient_pitch_alt = -1e308;
        s.handle_offset[2] = 1e308;
        s.gyro_offset[0] = 1e300;
        s.mag_field_strength = 1e308;
        emit(("edge-huge-carried-" + m).c_str(), s);
        // No number in histories the mode never shifts or reads, and in the spares.
        init_record(s, mode, ORVO_OPT_ALL);
        s.acc_roll_alt_hist[20] = nan;
        s.gyro_axis[4].gyro_rate_hist[7] = -inf;
        s.acc_spare_hist[3] = nan;
        s.acc_spare_alt_hist[27] = inf;
        s.gyro_offset[1] = nan;
        emit(("edge-nan-histories-" + m).c_str(), s);
        // Gravity along x at 1 g: pitch held at pi/2, yaw and roll increments unbounded.
        init_record(s, mode == ORVO_MODE_222 ? ORVO_MODE_223 : mode, ORVO_OPT_ALL);
        s.orient_pitch = 1.570796326794895;
        s.acc_x = 1.0;
        s.acc_z = 0.0;
        for (int i = 0; i < 3; ++i) s.gyro_axis[i].gyro_incr = 1e-3;
        emit(("edge-gravity-along-x-" + std::to_string(s.mode_code)).c_str(), s);
    }
    // Every byte 0xff: NaN doubles, mode -1, every option bit, counters 255.
    TrackerState s;
    std::memset(&s, 0xff, sizeof s);
    emit("edge-all-ff", s);
    s.mode_code = ORVO_MODE_1023;
    emit("edge-all-ff-1023", s);
    std::printf("wrote %d edge records to %s\n", n, dir.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--edge") return write_edges(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s [--edge] <directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const int32_t modes[] = {ORVO_MODE_222, ORVO_MODE_223, ORVO_MODE_511, ORVO_MODE_1023, 0};
    const uint32_t options[] = {ORVO_OPT_ALL, ORVO_OPT_MAG | ORVO_OPT_ACC | ORVO_OPT_GYRO, ORVO_OPT_MAG | ORVO_OPT_ACC,
                                ORVO_OPT_GYRO | ORVO_OPT_HANDLE};
    const int warm[] = {0, 60, 160, 350, 420};  // level, turning, looking up, shaking, resting
    constexpr int kSteps = 6;
    int n = 0;
    for (int32_t mode : modes) {
        for (uint32_t opt : options) {
            for (int w : warm) {
                TrackerState s;
                init_record(s, mode, opt);
                orvo_testkit::HeadStream head = tour();
                orvo_testkit::Lcg rng{2024u};
                for (int t = 0; t < w; ++t) {
                    head.write_inputs(t, s, rng);
                    All_Calc_Orvo(&s);
                }
                std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + sizeof s);
                // The next samples as caller writes: the inputs, then the pipeline.
                TrackerState next = s;
                for (int t = w; t < w + kSteps; ++t) {
                    head.write_inputs(t, next, rng);
                    for (int k = 0; k < 3; ++k) put_input(bytes, k, next.gyro_axis[k].gyro_incr);
                    for (int k = 0; k < 3; ++k) put_input(bytes, 3 + k, next.gyro_axis[k].gyro_sign_ref);
                    put_input(bytes, 6, next.acc_x);
                    put_input(bytes, 7, next.acc_y);
                    put_input(bytes, 8, next.acc_z);
                    put_input(bytes, 9, next.mag_x);
                    put_input(bytes, 10, next.mag_y);
                    put_input(bytes, 11, next.mag_z);
                    put_input(bytes, 12, next.acc_raw_z);
                    bytes.push_back(0);  // All_Calc_Orvo
                    All_Calc_Orvo(&next);
                }
                write(dir + "/seed-" + std::to_string(mode) + "-" + std::to_string(opt) + "-" + std::to_string(w),
                      bytes);
                ++n;
                if (opt == options[0] && w == 160) {
                    for (int k = 1; k <= 8; ++k) bytes.push_back(static_cast<uint8_t>(k));
                    write(dir + "/seed-" + std::to_string(mode) + "-each-export", bytes);
                    ++n;
                }
            }
        }
    }
    std::printf("wrote %d seeds to %s\n", n, dir.c_str());
    return 0;
}
