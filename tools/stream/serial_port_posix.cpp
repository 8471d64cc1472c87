// open_serial_port through termios.
#include <cerrno>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "serial_port.h"

namespace rig {

namespace {

struct BaudCode {
    long baud;
    speed_t code;
};

const BaudCode kCodes[] = {
    {300, B300},         {600, B600},         {1200, B1200},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
    {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},   {921600, B921600},
    {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000},
    {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

// Leaves code unset when it returns false. A rate has to be in kCodes as well as in the shared
// table: one added only there passes is_supported_baud and still fails here, and the open ends
// with EINVAL.
bool baud_code(long baud, speed_t& code) {
    if (!is_supported_baud(baud)) return false;
    for (const BaudCode& b : kCodes) {
        if (b.baud == baud) {
            code = b.code;
            return true;
        }
    }
    return false;
}

}  // namespace

int open_serial_port(const std::string& path, long baud) {
    speed_t code;
    if (!baud_code(baud, code)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t;
    if (tcgetattr(fd, &t) != 0) {
        // close may change errno, so the reason is kept for the caller.
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw leaves these two alone, so one stop bit and no hardware flow control are set here.
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
    // With VMIN 0 an empty non-blocking read can return 0, which the reader takes for the end;
    // with 1 it fails with EAGAIN.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, code) != 0 || cfsetospeed(&t, code) != 0 || tcsetattr(fd, TCSANOW, &t) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

}  // namespace rig
