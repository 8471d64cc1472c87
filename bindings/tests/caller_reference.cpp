// The caller core (Orvomath with the exact defaults) over a sensor log, one
// library sample per row, the bindings' trackers to be compared with it.
// Writes the samples it fed, gyroscope, accelerometer and magnetometer
// after the axis signs 1,-1,-1, as hex doubles nine a line, and prints per
// sample roll, pitch, yaw, heading_abs, loc_acc x y z and gyro_offset x y z
// as hex doubles.
// Usage: caller_reference LOG.csv INPUTS.hex
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "csv_io.h"
#include "caller.h"

namespace {

void put_hex(std::FILE* f, double v, char end) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    std::fprintf(f, "%016" PRIx64 "%c", bits, end);
}

rig::Vec3 z_up(const rig::Vec3& v) { return {v.x, -v.y, -v.z}; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: caller_reference LOG.csv INPUTS.hex\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::FILE* inputs = std::fopen(argv[2], "w");
    if (!in || inputs == nullptr) {
        std::cerr << "caller_reference: cannot open the files\n";
        return 1;
    }
    orvocall::Caller caller{orvocall::CallerConfig{}};
    rig::SensorLogReader reader(in);
    rig::LogRow row;
    while (reader.next(row)) {
        const rig::Vec3 g = z_up(row.gyro_dps), a = z_up(row.acc_g), m = z_up(row.mag);
        const double fed[9] = {g.x, g.y, g.z, a.x, a.y, a.z, m.x, m.y, m.z};
        for (int i = 0; i < 9; ++i) put_hex(inputs, fed[i], i == 8 ? '\n' : ' ');
        const orvocall::Orientation o = caller.step_rates(g, a, m);
        const TrackerState& s = *caller.orvo_state();
        for (const double v : {o.roll, o.pitch, o.yaw, o.heading_abs, o.loc_acc.x, o.loc_acc.y, o.loc_acc.z,
                               s.gyro_offset[0], s.gyro_offset[1]})
            put_hex(stdout, v, ' ');
        put_hex(stdout, s.gyro_offset[2], '\n');
    }
    return std::fclose(inputs) == 0 ? 0 : 1;
}
