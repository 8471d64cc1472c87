// Known turns: the driver's increments formed from the raw converter
// readings add up to the turned angle.
#include <gtest/gtest.h>

#include <cmath>

#include "sim_caller.h"
#include "sensor_simulator.h"

namespace rig {
namespace {

struct TurnCase {
    const char* name;
    Attitude target;   // degrees
    double seconds;    // length of the move
    int axis;          // body axis that turns: 0 x (roll), 1 y (pitch), 2 z (yaw)
    double angle_deg;  // about that axis
};

const TurnCase kTurns[] = {
    {"slow yaw right", {90, 0, 0}, 2.0, 2, 90}, {"fast yaw left", {-120, 0, 0}, 0.6, 2, -120},
    {"look up", {0, 75, 0}, 1.5, 1, 75},        {"look down", {0, -40, 0}, 0.8, 1, -40},
    {"roll right", {0, 0, 40}, 1.0, 0, 40},
};

TEST(TurnIntegration, IncrementsFromRawReadingsAddUpToTheTurn) {
    SensorConfig sensors;
    sensors.gyro.zero_level = {2.003, 1.996, 2.001};
    sensors.gyro.zero_drift_per_s = {0, 0, 0};
    sensors.gyro.zero_walk = {0, 0, 0};
    for (const TurnCase& c : kTurns) {
        SCOPED_TRACE(c.name);
        const Attitude target{c.target.yaw * kDegToRad, c.target.pitch * kDegToRad, c.target.roll * kDegToRad};
        const MotionScript m("turn", {{0.0, {}}, {0.5, {}}, {0.5 + c.seconds, target}, {1.0 + c.seconds, target}});
        SensorSimulator sim(m, sensors, 21);
        SensorSample s;
        double sum[3] = {};
        while (sim.next(s)) {
            if (s.index == 0) continue;  // no interval before the first sample
            for (int i = 0; i < 3; ++i)
                sum[i] += increment_from_reading(steps_to_offset_units(s.gyro_raw[i]), sensors.gyro.zero_level[i],
                                                 sensors.gyro.sensitivity[i]);
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(sum[i] * kRadToDeg, i == c.axis ? c.angle_deg : 0.0, 0.3) << "axis " << i;
    }
}

TEST(TurnIntegration, ARateBelowTheZeroLevelIsAPositiveIncrement) {
    // One converter step below the zero level is one step's worth of
    // positive rotation: 4/1023 / sensitivity * 1000 deg/s, for 1/125 s.
    const double sens = 5.0, zero = 2.0;
    const double step_deg = 4.0 / 1023.0 / sens * 1000.0 / 125.0;
    EXPECT_NEAR(increment_from_reading(zero - 4.0 / 1023.0, zero, sens) * kRadToDeg, step_deg, 1e-12);
    EXPECT_NEAR(increment_from_reading(zero + 4.0 / 1023.0, zero, sens) * kRadToDeg, -step_deg, 1e-12);
    EXPECT_NEAR(increment_from_reading(reading_for_rate(250.0, zero, sens), zero, sens) * kRadToDeg, 2.0, 1e-12);
}

}  // namespace
}  // namespace rig
