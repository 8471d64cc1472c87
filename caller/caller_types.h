// Vectors, attitudes and the orientation a caller reads back. Primary
// frame: body x forward, y right, z down; R = Rz(yaw) Ry(pitch) Rx(roll)
// takes body coordinates to world (north, east, down) coordinates.
#ifndef ORVO_CALLER_TYPES_H
#define ORVO_CALLER_TYPES_H

#include <cmath>

namespace orvocall {

constexpr double kPi = 3.14159265358979323846;

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const Vec3& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// Each component times the matching one of s (axis signs, scales).
inline Vec3 scale_axes(const Vec3& s, const Vec3& a) { return {s.x * a.x, s.y * a.y, s.z * a.z}; }

// Radians.
struct Attitude {
    double yaw = 0.0, pitch = 0.0, roll = 0.0;
};

// What the caller reads back after a sample. Radians; linear acceleration in g.
struct Orientation {
    double roll = 0.0, pitch = 0.0, yaw = 0.0;
    double heading_abs = 0.0;
    Vec3 loc_acc;
};

}  // namespace orvocall

#endif
