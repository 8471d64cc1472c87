/*
 * Turns a pose into the bytes of one datagram and a target string into host and port. Neither half
 * touches a socket, so both platform senders share them. Malformed target text throws, while a
 * missing port leaves the default in place.
 */
#include "udp_pose.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace rig {

namespace {

void put_le(std::uint8_t* out, double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting the integer puts the low byte first whatever the host's byte order: 1.0 has the
    // bits 0x3FF0000000000000, so out[7] is 0x3F, out[6] is 0xF0 and the rest are 0.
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
        if (colon != std::string::npos && text.find(':') != colon)
            throw std::invalid_argument("an IPv6 address goes in brackets: [" + text + "]:PORT");
        // With no colon, npos makes substr take the whole text as the host.
        t.host = text.substr(0, colon);
        if (colon != std::string::npos) port = text.substr(colon + 1);
    }
    if (t.host.empty()) throw std::invalid_argument("no host in '" + text + "'");
    // "host:" is refused, but "[::1]" has colons too and is valid without a port, hence the look
    // at the last character.
    if (port.empty() && text.find(':') != std::string::npos && text.back() == ':')
        throw std::invalid_argument("no port after ':' in '" + text + "'");
    if (!port.empty()) {
        int v = 0;
        const auto r = std::from_chars(port.data(), port.data() + port.size(), v);
        // from_chars stops at the first non-digit, so "80x" yields 80 and only the end pointer
        // check rejects it.
        if (r.ec != std::errc() || r.ptr != port.data() + port.size() || v < 1 || v > 65535)
            throw std::invalid_argument("port '" + port + "' is not 1 to 65535");
        t.port = v;
    }
    return t;
}

}  // namespace rig
