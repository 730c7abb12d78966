#include "serial/SerialPort.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "ini/PrivateProfile.h"
#include "paths/UserFolders.h"

namespace kvserial {

std::string LineModeName(const CLineMode& mode)
{
    char parity = 'N';
    switch (mode.parity) {
    case Parity::None: parity = 'N'; break;
    case Parity::Odd: parity = 'O'; break;
    case Parity::Even: parity = 'E'; break;
    case Parity::Mark: parity = 'M'; break;
    case Parity::Space: parity = 'S'; break;
    }
    return std::to_string(mode.baud) + " 8" + parity + std::to_string(mode.stopBits);
}

std::string DevicePath(int port, const std::wstring& settingsFile)
{
    if (port < kFirstPort || port > kLastPort)
        return {};
    const std::wstring def = L"/dev/ttyS" + std::to_wstring(port - 1);
    const std::wstring key = L"COM" + std::to_wstring(port);
    // Device paths are short; a buffer of 4096 characters as every other
    // path setting of the suite.
    return kvpath::Utf8FromWide(kvini::GetPrivateProfileString(L"SerialPorts", key, def, 4096, settingsFile));
}

void MakeRawTermios(termios& t)
{
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A read returns what is there; the decoders answer nothing we wait for.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

bool ApplyLineMode(const CLineMode& mode, termios& t)
{
    speed_t speed = 0;
    switch (mode.baud) {
    case 2400: speed = B2400; break;
    case 4800: speed = B4800; break;
    case 9600: speed = B9600; break;
    default: return false;
    }
    if (mode.stopBits != 1 && mode.stopBits != 2)
        return false;
    termios n = t;
    if (cfsetispeed(&n, speed) != 0 || cfsetospeed(&n, speed) != 0)
        return false;
    n.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    n.c_cflag |= CS8;
    switch (mode.parity) {
    case Parity::None: break;
    case Parity::Odd: n.c_cflag |= PARENB | PARODD; break;
    case Parity::Even: n.c_cflag |= PARENB; break;
    case Parity::Mark: n.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case Parity::Space: n.c_cflag |= PARENB | CMSPAR; break;
    }
    if (mode.stopBits == 2)
        n.c_cflag |= CSTOPB;
    t = n;
    return true;
}

namespace {

// The slaves of Unix 98 pseudo-terminals: a serial line bridged to a
// network decoder (socat), or a test's far end.
bool IsPseudoTerminal(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned m = major(st.st_rdev);
    return m >= 136 && m <= 143;
}

}  // namespace

CSerialPort::~CSerialPort()
{
    Close();
}

int CSerialPort::Open(int port, const std::wstring& settingsFile)
{
    if (m_fd >= 0)
        return EBUSY;
    const std::string device = DevicePath(port, settingsFile);
    if (device.empty())
        return EINVAL;
    // Non-blocking only for the open, so that a port without carrier does not
    // hold the caller; never our controlling terminal.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int err = 0;
    termios t{};
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)
        err = errno;
    else if (::tcgetattr(fd, &t) != 0)
        err = errno;
    else {
        MakeRawTermios(t);
        if (::tcsetattr(fd, TCSANOW, &t) != 0)
            err = errno;
    }
    if (err != 0) {
        ::close(fd);
        return err;
    }
    m_fd = fd;
    m_device = device;
    m_pseudo = IsPseudoTerminal(fd);
    return 0;
}

bool CSerialPort::SetLine(const CLineMode& mode)
{
    termios t{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &t) != 0)
        return false;
    if (!ApplyLineMode(mode, t)) {
        errno = EINVAL;
        return false;
    }
    // A pseudo-terminal has no line to carry a parity bit and drops PARENB,
    // which tcsetattr then reports as a refused change; it gets the rest.
    if (m_pseudo)
        t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
    return ::tcsetattr(m_fd, TCSADRAIN, &t) == 0;
}

int CSerialPort::Write(const std::uint8_t* data, std::size_t length)
{
    if (m_fd < 0) {
        errno = EBADF;
        return -1;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::write(m_fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int>(done);
}

void CSerialPort::Close()
{
    if (m_fd < 0)
        return;
    ::tcdrain(m_fd);
    ::close(m_fd);
    m_fd = -1;
    m_pseudo = false;
    m_device.clear();
}

}  // namespace kvserial
