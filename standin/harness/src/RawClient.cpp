/*
 * Talks to the servers over a blocking TCP socket, as a handshake followed by length-prefixed
 * packets. Fill gathers received bytes in m_in, TakeFrame cuts one whole frame from its front into
 * m_pending, and ReadPacket and WaitFor hand packets out from there. Reads made of several steps
 * fix a deadline first, so that the steps share one timeout. The free functions at the end run the
 * sign-in sequence: ask the node for the command server, shake hands there for the version text,
 * build the login.
 */
#include "standin/RawClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "base/DataPacket.h"

namespace {

std::string BigEndian32(std::uint32_t v)
{
    std::string out(4, '\0');
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
    return out;
}

// Goes through unsigned char because a signed char of 0xF0 would widen to a negative number and
// spoil the other bytes.
std::uint32_t ReadBigEndian32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

using SteadyClock = std::chrono::steady_clock;

// Stops at 0, since poll takes a negative timeout as "wait for ever". With 0 it still reports
// bytes that have already arrived.
int RemainingMs(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

CRawClient::~CRawClient()
{
    Close();
}

// Both addresses must be dotted IPv4, because inet_pton resolves no names. A source is bound with
// port 0, so the system picks the port and the server sees that address as the peer.
bool CRawClient::Connect(std::uint16_t port, const std::string& host, const std::string& source)
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    if (!source.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            Close();
            return false;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1 ||
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        Close();
        return false;
    }
    // Small packets go out at once instead of waiting for earlier ones to be acknowledged.
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// Clears the buffers with the socket, so that leftovers of one connection are never parsed as the
// start of the next. May be called repeatedly.
void CRawClient::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_in.clear();
    m_pending.clear();
    m_peerClosed = false;
}

std::uint16_t CRawClient::LocalPort() const
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    return ntohs(addr.sin_port);
}

// One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into
// a false result, where SIGPIPE would end the test process.
bool CRawClient::SendBytes(const std::string& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return m_fd >= 0;
}

// Type, data length, data: type 100 without data goes out as 00 00 00 64 00 00 00 00.
bool CRawClient::SendHandshake(std::uint32_t type, const std::string& data)
{
    return SendBytes(BigEndian32(type) + BigEndian32(static_cast<std::uint32_t>(data.size())) + data);
}

// The wanted count is the total in m_in, not what to add. Bytes that came before a timeout stay
// there, so a later call carries on from them. A receive error counts as a close by the peer.
bool CRawClient::Fill(std::size_t want, std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (m_in.size() < want) {
        if (m_fd < 0 || m_peerClosed)
            return false;
        pollfd pfd{m_fd, POLLIN, 0};
        int rc = ::poll(&pfd, 1, RemainingMs(deadline));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        char buffer[65536];
        ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_peerClosed = true;
            return false;
        }
        m_in.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// Erases nothing until header and data are complete, so m_in still starts at the header after a
// timeout.
bool CRawClient::ReadHandshake(std::uint32_t& type, std::string& data, std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    if (!Fill(8, timeoutMs))
        return false;
    type = ReadBigEndian32(m_in.data());
    std::uint32_t n = ReadBigEndian32(m_in.data() + 4);
    if (n > 7999999 || !Fill(8 + std::size_t(n), static_cast<std::uint32_t>(RemainingMs(deadline))))
        return false;
    data = m_in.substr(8, n);
    m_in.erase(0, 8 + std::size_t(n));
    return true;
}

bool CRawClient::SendPacket(const CCmdPacket& packet)
{
    // GetData hands over an array that is freed here, whether or not the send worked.
    char* bytes = nullptr;
    std::uint32_t n = packet.GetData(&bytes);
    bool ok = bytes && n && SendBytes(BigEndian32(n) + std::string(bytes, n));
    delete[] bytes;
    return ok;
}

bool CRawClient::TakeFrame(std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    if (!Fill(4, timeoutMs))
        return false;
    std::uint32_t len = ReadBigEndian32(m_in.data());
    if (!Fill(4 + std::size_t(len), static_cast<std::uint32_t>(RemainingMs(deadline))))
        return false;
    // The packet is built before the erase, as it is read straight out of m_in. A length of 5
    // removes 9 bytes, header included.
    m_pending.emplace_back(m_in.data() + 4, len);
    m_in.erase(0, 4 + std::size_t(len));
    return true;
}

std::optional<CCmdPacket> CRawClient::ReadPacket(std::uint32_t timeoutMs)
{
    if (m_pending.empty() && !TakeFrame(timeoutMs))
        return std::nullopt;
    CCmdPacket p = std::move(m_pending.front());
    m_pending.pop_front();
    return p;
}

// Packets that do not match stay in m_pending in their order of arrival, for later calls. The
// index "checked" keeps those already compared from being looked at again after each new frame.
std::optional<CCmdPacket> CRawClient::WaitFor(const std::string& vud, const std::string& cmd, std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t checked = 0;
    for (;;) {
        for (; checked < m_pending.size(); ++checked) {
            if (m_pending[checked].GetVud() == vud && m_pending[checked].GetCmd() == cmd) {
                CCmdPacket p = std::move(m_pending[checked]);
                m_pending.erase(m_pending.begin() + static_cast<std::ptrdiff_t>(checked));
                return p;
            }
        }
        if (!TakeFrame(static_cast<std::uint32_t>(RemainingMs(deadline))))
            return std::nullopt;
    }
}

// Asking for one byte more than is buffered forces a read, which is how the close is noticed. Data
// that arrives meanwhile stays in m_in.
bool CRawClient::WaitForClose(std::uint32_t timeoutMs)
{
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_peerClosed && RemainingMs(deadline) > 0) {
        std::size_t before = m_in.size();
        if (!Fill(before + 1, static_cast<std::uint32_t>(RemainingMs(deadline))))
            break;
    }
    return m_peerClosed;
}

// Moves frames into m_pending without discarding them, until none completes within quietMs; every
// frame starts that wait afresh.
void CRawClient::Drain(std::uint32_t quietMs)
{
    while (TakeFrame(quietMs)) {
    }
}

// The timeout applies to the handshake and to the answer separately, so the call can take about
// twice as long.
std::optional<CNodeAnswer> QueryNode(std::uint16_t nodePort, std::uint32_t timeoutMs)
{
    CRawClient node;
    std::uint32_t type = 0;
    std::string data;
    if (!node.Connect(nodePort) || !node.SendHandshake(100) || !node.ReadHandshake(type, data, timeoutMs) ||
        type != 100 || !node.SendPacket(CCmdPacket("VUD_C2N", "CONNECT", 0, 0)))
        return std::nullopt;
    auto answer = node.WaitFor("VUD_C2N", "CONNECT", timeoutMs);
    if (!answer || answer->GetAttrib("errcode") != "ok")
        return std::nullopt;
    return CNodeAnswer{answer->GetAttrib("ip"), answer->GetAttribUS("port")};
}

bool OpenCommandConnection(CRawClient& client, std::uint16_t commandPort, std::string& version, std::uint32_t timeoutMs,
                           const std::string& source)
{
    std::uint32_t type = 1;
    std::string data;
    if (!client.Connect(commandPort, "127.0.0.1", source) || !client.SendHandshake(0) ||
        !client.ReadHandshake(type, data, timeoutMs) || type != 0)
        return false;
    CDataInPacket in(data.data(), static_cast<int>(data.size()));
    in >> version;
    return true;
}

// Only builds the packet. The version is the text that OpenCommandConnection read from the
// handshake.
CCmdPacket MakeLogin(const std::string& username, const std::string& password, const std::string& domain,
                     const std::string& version)
{
    CCmdPacket login("VUD_IM", "LOGIN", 0, 0);
    login.PutAttrib("username", username);
    login.PutAttrib("userpass", password);
    login.PutAttrib("domain", domain);
    login.PutAttrib("version", version);
    login.PutAttrib("random", "");
    return login;
}
