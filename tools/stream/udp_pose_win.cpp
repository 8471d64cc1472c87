// The pose sender over Winsock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>

#include "udp_pose.h"
#include "win_error.h"

namespace rig {

// Undoes only what was reached: started is set once WSAStartup succeeds, so WSACleanup is matched
// to it, and the socket closes first, while Winsock is still up. A throw in the sender's
// constructor runs this as well.
struct UdpPoseSender::Socket {
    bool started = false;
    SOCKET fd = INVALID_SOCKET;
    sockaddr_storage address{};
    int address_length = 0;
    ~Socket() {
        if (fd != INVALID_SOCKET) closesocket(fd);
        if (started) WSACleanup();
    }
};

namespace {

// The code of the latest failed send, shared by all senders in the process. A successful send
// leaves it unchanged.
int last_error = 0;

}  // namespace

UdpPoseSender::UdpPoseSender(const UdpTarget& target) : socket_(std::make_unique<Socket>()) {
    Socket& s = *socket_;
    WSADATA data;
    const int started = WSAStartup(MAKEWORD(2, 2), &data);
    // WSAStartup returns its error directly; WSAGetLastError cannot be relied on before Winsock
    // has started.
    if (started != 0) throw std::runtime_error("cannot start Winsock: " + windows_error_text(started));
    s.started = true;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    const int rc = getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) throw std::runtime_error("cannot resolve " + target.host + ": " + windows_error_text(rc));
    int error = 0;
    // Stops at the first address whose socket opens, then keeps that address for every send, as
    // the host is not resolved again.
    for (addrinfo* a = found; a != nullptr && s.fd == INVALID_SOCKET; a = a->ai_next) {
        if (a->ai_addrlen > sizeof s.address) continue;
        s.fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s.fd == INVALID_SOCKET) {
            // Saved at once, since later calls such as freeaddrinfo may replace the thread's last
            // error before the message is built.
            error = WSAGetLastError();
            continue;
        }
        std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
        s.address_length = static_cast<int>(a->ai_addrlen);
    }
    freeaddrinfo(found);
    if (s.fd == INVALID_SOCKET)
        throw std::runtime_error("cannot open a UDP socket for " + target.host + ": " + windows_error_text(error));
    // Sends never wait: a datagram the system cannot take now is lost.
    u_long non_blocking = 1;
    ioctlsocket(s.fd, FIONBIO, &non_blocking);
}

// Socket must be complete where unique_ptr deletes it, so the destructor cannot be defaulted in
// the header.
UdpPoseSender::~UdpPoseSender() = default;

bool UdpPoseSender::send(const Pose& p) {
    const auto d = encode_pose(p);
    const Socket& s = *socket_;
    const int n = sendto(s.fd, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
                         reinterpret_cast<const sockaddr*>(&s.address), s.address_length);
    if (n == static_cast<int>(d.size())) return true;
    // Copied straight after the failure, so last_send_error still has it if other Winsock calls
    // come in between.
    last_error = WSAGetLastError();
    return false;
}

std::string last_send_error() { return windows_error_text(static_cast<unsigned long>(last_error)); }

}  // namespace rig
