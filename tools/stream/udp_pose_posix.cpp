// The pose sender over POSIX sockets.
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include "udp_pose.h"

namespace rig {

// Owns the descriptor. Since socket_ is built before the constructor body runs, a throw there
// still destroys this and closes what was opened.
struct UdpPoseSender::Socket {
    int fd = -1;
    sockaddr_storage address{};
    socklen_t address_length = 0;
    ~Socket() {
        if (fd >= 0) close(fd);
    }
};

UdpPoseSender::UdpPoseSender(const UdpTarget& target) : socket_(std::make_unique<Socket>()) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Either IPv4 or IPv6 results are accepted; the port is already a number, so no service name
    // lookup is needed.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    const int rc = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
    // getaddrinfo returns its own codes, which gai_strerror words; strerror would not fit them.
    if (rc != 0) throw std::runtime_error("cannot resolve " + target.host + ": " + gai_strerror(rc));
    Socket& s = *socket_;
    // The first address whose socket opens wins. Nothing is connected, so this does not show that
    // the host is reachable.
    for (addrinfo* a = found; a != nullptr && s.fd < 0; a = a->ai_next) {
        if (a->ai_addrlen > sizeof s.address) continue;
        s.fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s.fd < 0) continue;
        std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
        s.address_length = a->ai_addrlen;
    }
    freeaddrinfo(found);
    if (s.fd < 0) throw std::runtime_error("cannot open a UDP socket for " + target.host + ": " + std::strerror(errno));
}

// Defined here, where Socket is complete, because unique_ptr needs the full type to delete it.
UdpPoseSender::~UdpPoseSender() = default;

bool UdpPoseSender::send(const Pose& p) {
    const auto d = encode_pose(p);
    const Socket& s = *socket_;
    // MSG_DONTWAIT makes a full send buffer a false return instead of a wait.
    const ssize_t n =
        sendto(s.fd, d.data(), d.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&s.address), s.address_length);
    return n == static_cast<ssize_t>(d.size());
}

// Reads errno as it is now, so call it on the same thread right after send returns false, before
// another call changes it.
std::string last_send_error() { return std::strerror(errno); }

}  // namespace rig
