/*
 * Opens a tunnel to the target through a SOCKS5 proxy. Run connects to the proxy, offers the login
 * methods, authenticates if the proxy asks for it, and then requests the connection. The steps
 * must keep this order, and each reads its reply in full, because leftover bytes would be taken
 * for the start of the next one. Any failure ends the attempt with false.
 */
#include "Socks5ConnectThread.h"

namespace {
constexpr unsigned char kVersion = 0x05;
constexpr unsigned char kMethodNone = 0x00;
constexpr unsigned char kMethodUserPassword = 0x02;
constexpr unsigned char kAuthVersion = 0x01;
constexpr unsigned char kCmdConnect = 0x01;
constexpr unsigned char kAtypIPv4 = 0x01;
constexpr unsigned char kAtypDomain = 0x03;
constexpr unsigned char kAtypIPv6 = 0x04;
// RFC 1929 carries each of them behind a one-byte length.
constexpr std::size_t kMaxCredential = 255;
}  // namespace

bool CSocks5ConnectThread::Run()
{
    if (!ConnectToProxy())
        return false;

    const bool withUser = !m_strUser.empty();
    // Version, number of methods, then the methods: 05 02 00 02 with a user name, 05 01 00
    // without. The password method is offered only when there is a user name to send.
    const char greetingUser[] = {kVersion, 2, kMethodNone, kMethodUserPassword};
    const char greetingNone[] = {kVersion, 1, kMethodNone};
    if (!(withUser ? m_socket.SendAll(greetingUser, sizeof(greetingUser))
                   : m_socket.SendAll(greetingNone, sizeof(greetingNone))))
        return false;
    char choice[2];
    if (!m_socket.ReadExact(choice, 2))
        return false;
    const unsigned char method = static_cast<unsigned char>(choice[1]);
    // The proxy may pick no authentication even when a user name was offered, and the login is
    // then skipped. Any other choice, including 0xFF for none acceptable or a password method that
    // was not offered, ends the attempt.
    if (method == kMethodUserPassword && withUser) {
        if (!Authenticate())
            return false;
    } else if (method != kMethodNone) {
        return false;
    }
    return Request();
}

bool CSocks5ConnectThread::Authenticate()
{
    // Longer credentials cannot be sent; cutting them would send a different
    // user name or password.
    if (m_strUser.size() > kMaxCredential || m_strPassword.size() > kMaxCredential)
        return false;
    std::string message;
    message += static_cast<char>(kAuthVersion);
    // The size check above makes each length fit its byte. User name "user" with password "pw"
    // gives 01 04 user 02 pw, 9 bytes.
    message += static_cast<char>(m_strUser.size());
    message += m_strUser;
    message += static_cast<char>(m_strPassword.size());
    message += m_strPassword;
    if (!m_socket.SendAll(message.data(), static_cast<int>(message.size())))
        return false;
    char status[2];
    return m_socket.ReadExact(status, 2) && status[1] == 0x00;
}

bool CSocks5ConnectThread::Request()
{
    const char request[10] = {
        static_cast<char>(kVersion), static_cast<char>(kCmdConnect), 0x00, static_cast<char>(kAtypIPv4),
        static_cast<char>(m_ulIP >> 24), static_cast<char>(m_ulIP >> 16), static_cast<char>(m_ulIP >> 8),
        static_cast<char>(m_ulIP), static_cast<char>(m_usPort >> 8), static_cast<char>(m_usPort),
    };
    if (!m_socket.SendAll(request, sizeof(request)))
        return false;
    char head[4];
    // The second byte is the proxy's result, and anything but 0 is a refusal. The fourth gives the
    // form of the address that follows.
    if (!m_socket.ReadExact(head, 4) || head[1] != 0x00)
        return false;
    // The bound address that ends the reply is read whole, whatever its
    // form, so that the tunnel starts exactly after it.
    char rest[256 + 2];
    switch (static_cast<unsigned char>(head[3])) {
    case kAtypIPv4:
        return m_socket.ReadExact(rest, 4 + 2);
    case kAtypIPv6:
        return m_socket.ReadExact(rest, 16 + 2);
    case kAtypDomain: {
        char len;
        if (!m_socket.ReadExact(&len, 1))
            return false;
        // The cast keeps lengths above 127 from turning negative where char is signed. The
        // largest, 255 plus 2 port bytes, is 257 and fits the 258 bytes of rest.
        return m_socket.ReadExact(rest, static_cast<unsigned char>(len) + 2);
    }
    default:
        return false;
    }
}
