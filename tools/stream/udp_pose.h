// The head-tracking UDP pose datagram: 48 bytes, six little-endian IEEE
// doubles x, y, z (cm), yaw, pitch, roll (degrees), and its sender (POSIX
// sockets in udp_pose_posix.cpp, Winsock in udp_pose_win.cpp).
#ifndef RIG_UDP_POSE_H
#define RIG_UDP_POSE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rig {

constexpr std::size_t kPoseDatagramBytes = 48;
constexpr int kDefaultPosePort = 4242;

struct Pose {
    double x_cm = 0.0, y_cm = 0.0, z_cm = 0.0;
    double yaw_deg = 0.0, pitch_deg = 0.0, roll_deg = 0.0;
};

std::array<std::uint8_t, kPoseDatagramBytes> encode_pose(const Pose& p);

// "HOST:PORT", "HOST" (port 4242) or "[IPv6]:PORT".
struct UdpTarget {
    std::string host;
    int port = kDefaultPosePort;
};
// Throws std::invalid_argument naming what is wrong.
UdpTarget parse_udp_target(const std::string& text);

class UdpPoseSender {
public:
    // Resolves the host and opens the socket; throws std::runtime_error.
    explicit UdpPoseSender(const UdpTarget& target);
    ~UdpPoseSender();
    UdpPoseSender(const UdpPoseSender&) = delete;
    UdpPoseSender& operator=(const UdpPoseSender&) = delete;

    // One datagram; false if it could not be sent (last_send_error says why).
    bool send(const Pose& p);

private:
    struct Socket;  // the platform's socket and the resolved address
    std::unique_ptr<Socket> socket_;
};

// Why the last send failed, in the system's words.
std::string last_send_error();

}  // namespace rig

#endif
