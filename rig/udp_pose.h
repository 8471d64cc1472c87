// The head-tracking UDP pose datagram: 48 bytes, six little-endian IEEE
// doubles x, y, z (cm), yaw, pitch, roll (degrees), and its sender.
#ifndef RIG_UDP_POSE_H
#define RIG_UDP_POSE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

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

    // One datagram; false (errno set) if it could not be sent.
    bool send(const Pose& p);

private:
    int fd_ = -1;
    sockaddr_storage address_{};
    socklen_t address_length_ = 0;
};

}  // namespace rig

#endif
