/*
 * Flips the sign of head yaw and roll for heading and bank, and rejects attitudes holding a NaN or
 * infinite angle.
 */
#include "camera_attitude.h"

#include <cmath>

#include "sim_degrees.h"

CameraAttitude CameraAttitudeFromHead(float yaw, float pitch, float roll) {
    CameraAttitude attitude;
    attitude.heading = ToSimDegrees(-yaw);
    attitude.bank = ToSimDegrees(-roll);
    attitude.pitch = ToSimDegrees(pitch);
    return attitude;
}

bool IsSendable(const CameraAttitude& attitude) {
    return std::isfinite(attitude.pitch) && std::isfinite(attitude.bank) && std::isfinite(attitude.heading);
}
