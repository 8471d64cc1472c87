// The view's attitude from the head's, and whether it may go to the camera.
#ifndef NODAIR_CAMERA_ATTITUDE_H
#define NODAIR_CAMERA_ATTITUDE_H

// Relative to the aircraft, in the simulator's degrees.
struct CameraAttitude {
    float pitch;    // degrees
    float bank;     // degrees
    float heading;  // degrees
};

// heading = -yaw, bank = -roll, pitch = pitch, each by ToSimDegrees; the
// head angles are in radians.
CameraAttitude CameraAttitudeFromHead(float yaw, float pitch, float roll);

// True when all three angles are finite; otherwise the camera update of
// that cycle is skipped.
bool IsSendable(const CameraAttitude& attitude);

#endif
