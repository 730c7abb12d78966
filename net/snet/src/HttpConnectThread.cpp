#include "HttpConnectThread.h"

#include <cstring>

#include "snet/Socket.h"

namespace {

// The reply head is read into a buffer of this size and must end in a blank
// line before it is full.
constexpr int kReplyBuffer = 4096;

std::string Base64(const std::string& in)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i + 1 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == in.size()) {
        const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// The status code is the second blank-separated piece of the status line;
// any 2xx opens the tunnel.
bool IsSuccess(const char* reply, int len)
{
    int i = 0;
    while (i < len && reply[i] == ' ')
        ++i;
    while (i < len && reply[i] != ' ' && reply[i] != '\r')
        ++i;
    while (i < len && reply[i] == ' ')
        ++i;
    return i < len && reply[i] == '2';
}

}  // namespace

bool CHttpConnectThread::Run()
{
    if (!ConnectToProxy())
        return false;

    std::string request = "CONNECT " + CSocket::GetDottedDecimal(m_ulIP) + ":" + std::to_string(m_usPort) +
                          " HTTP/1.1\r\n";
    if (!m_strUser.empty())
        request += "Proxy-authorization: Basic " + Base64(m_strUser + ":" + m_strPassword) + "\r\n";
    request += "\r\n";
    if (!m_socket.SendAll(request.data(), static_cast<int>(request.size())))
        return false;

    // One byte at a time: whatever follows the blank line is already the
    // target's and must stay in the socket for the new owner.
    char reply[kReplyBuffer];
    int got = 0;
    for (;;) {
        if (got >= kReplyBuffer - 1)
            return false;
        if (!m_socket.ReadExact(reply + got, 1))
            return false;
        ++got;
        if (got >= 4 && std::memcmp(reply + got - 4, "\r\n\r\n", 4) == 0)
            break;
    }
    return IsSuccess(reply, got);
}
