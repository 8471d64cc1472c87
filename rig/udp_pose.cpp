/*
 * Turns target text into a host and port, opens a UDP socket for it and sends poses as fixed-size
 * datagrams. The constructor resolves the host once and keeps the socket and address; each send
 * encodes the pose and hands that stored address to sendto, so the socket is never connected.
 * Parsing and construction report failure by throwing, while a failed send only returns false.
 */
#include "udp_pose.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rig {

namespace {

// Shifting the bit pattern gives the same byte order on any host: 1.0 is 0x3FF0000000000000, so
// out[6] becomes 0xF0 and out[7] 0x3F.
void put_le(std::uint8_t* out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kPoseDatagramBytes> encode_pose(const Pose& p) {
    std::array<std::uint8_t, kPoseDatagramBytes> d{};
    const double v[6] = {p.x_cm, p.y_cm, p.z_cm, p.yaw_deg, p.pitch_deg, p.roll_deg};
    for (int i = 0; i < 6; ++i) put_le(d.data() + 8 * i, v[i]);
    return d;
}

UdpTarget parse_udp_target(const std::string& text) {
    UdpTarget t;
    std::string port;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) throw std::invalid_argument("unclosed [ in " + text);
        t.host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') throw std::invalid_argument("expected :PORT after ] in " + text);
            port = text.substr(close + 2);
        }
    } else {
        const std::size_t colon = text.rfind(':');
        // The first and last colon differ, as in ::1, so host and port could not be told apart.
        if (colon != std::string::npos && text.find(':') != colon)
            throw std::invalid_argument("an IPv6 address goes in brackets: [" + text + "]:PORT");
        t.host = text.substr(0, colon);
        if (colon != std::string::npos) port = text.substr(colon + 1);
    }
    if (t.host.empty()) throw std::invalid_argument("no host in '" + text + "'");
    // Without this check "host:" would quietly get the default port. "[::1]" also holds colons but
    // ends in a bracket, so it passes and keeps the default.
    if (port.empty() && text.find(':') != std::string::npos && text.back() == ':')
        throw std::invalid_argument("no port after ':' in '" + text + "'");
    if (!port.empty()) {
        int v = 0;
        const auto r = std::from_chars(port.data(), port.data() + port.size(), v);
        // from_chars stops at the first character that is not a digit, so "42x" fails the
        // end-pointer test; 70000 parses but fails the range test.
        if (r.ec != std::errc() || r.ptr != port.data() + port.size() || v < 1 || v > 65535)
            throw std::invalid_argument("port '" + port + "' is not 1 to 65535");
        t.port = v;
    }
    return t;
}

UdpPoseSender::UdpPoseSender(const UdpTarget& target) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    const int rc = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error("cannot resolve " + target.host + ": " + gai_strerror(rc));
    // The first address that yields a socket wins; nothing is sent to find out whether the host
    // answers there.
    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
        if (a->ai_addrlen > sizeof address_) continue;
        fd_ = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) continue;
        std::memcpy(&address_, a->ai_addr, a->ai_addrlen);
        address_length_ = a->ai_addrlen;
    }
    freeaddrinfo(found);
    if (fd_ < 0) throw std::runtime_error("cannot open a UDP socket for " + target.host + ": " + std::strerror(errno));
}

UdpPoseSender::~UdpPoseSender() {
    if (fd_ >= 0) close(fd_);
}

bool UdpPoseSender::send(const Pose& p) {
    const auto d = encode_pose(p);
    // MSG_DONTWAIT makes a full send buffer fail at once instead of blocking the caller.
    const ssize_t n =
        sendto(fd_, d.data(), d.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&address_), address_length_);
    return n == static_cast<ssize_t>(d.size());
}

}  // namespace rig
