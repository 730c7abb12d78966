/*
 * Passes a request between two processes of one user over a Unix stream socket. The client
 * connects, checks the peer, sends one length-prefixed frame and waits for a one-byte answer, all
 * under one deadline. The server holds a lock for as long as it owns the socket path; its single
 * thread accepts a connection, reads and splits the frame, answers, then calls the handler. Start
 * fills in the descriptors before that thread begins, and Stop joins it before closing them.
 */
#include "handover/Handover.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "paths/UserFolders.h"

namespace kvhandover {

namespace {

// The rendezvous name the suite's programs agree on.
constexpr wchar_t kSocketName[] = L"qov-7A2F9D30-C6B1-4E27-9D3C-2B97E0A5D4C8.sock";

// How long a connected peer may take to send its request.
constexpr int kServeTimeoutMs = 1000;

// False for an empty path or one that does not fit with its closing NUL: sun_path holds 108 bytes
// on Linux, so 107 bytes of UTF-8 are the limit.
bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof(addr));
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The kernel supplies these credentials, so the peer cannot choose them; a failed lookup counts as
// another user.
bool PeerIsSameUser(int fd)
{
    ucred cred {};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// Connects; -1 with errno set when nobody listens.
int Connect(const std::wstring& socketPath)
{
    sockaddr_un addr {};
    if (!MakeAddress(kvpath::Utf8FromWide(socketPath), addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// The time left is worked out again after each interrupting signal, so signals cannot stretch the
// wait; less than a millisecond rounds down to 0 and counts as expired. An error or hang-up also
// gives true, and the following send or recv reports it.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

bool SendAll(int fd, const std::string& data, std::chrono::steady_clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < data.size()) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return false;
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool RecvAll(int fd, char* data, std::size_t size, std::chrono::steady_clock::time_point deadline)
{
    std::size_t done = 0;
    while (done < size) {
        if (!WaitFor(fd, POLLIN, deadline))
            return false;
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // 0 means the peer has closed, which is how a client learns of a dropped request without
        // waiting out its timeout.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::wstring MainProgramSocketPath()
{
    const std::wstring folder = kvpath::UserRuntimeFolder();
    return folder.empty() ? std::wstring() : folder + kSocketName;
}

SendResult SendRequest(const std::wstring& socketPath, const std::vector<std::wstring>& fields, int timeoutMs)
{
    std::string body;
    for (const std::wstring& f : fields) {
        body += kvpath::Utf8FromWide(f);
        body.push_back('\0');
    }
    const int fd = Connect(socketPath);
    if (fd < 0)
        return SendResult::NoInstance;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    SendResult result = SendResult::Failed;
    // The socket sits in a folder only this user reaches; the check still
    // keeps the request from going to a listener of another user.
    if (body.size() <= kMaxRequest && PeerIsSameUser(fd)) {
        const auto n = static_cast<std::uint32_t>(body.size());
        // The fields "chat" and "1234" make a body of 5 + 5 = 10 bytes, NULs included, so the
        // prefix is 0, 0, 0, 10.
        std::string frame = {static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                             static_cast<char>(n)};
        frame += body;
        char answer = 0;
        if (SendAll(fd, frame, deadline) && RecvAll(fd, &answer, 1, deadline) && answer == 'K')
            result = SendResult::Delivered;
    }
    ::close(fd);
    return result;
}

bool IsListening(const std::wstring& socketPath)
{
    const int fd = Connect(socketPath);
    if (fd < 0)
        return false;
    const bool same = PeerIsSameUser(fd);
    ::close(fd);
    return same;
}

CHandoverServer::CHandoverServer(std::wstring socketPath, Handler handler)
    : m_path(std::move(socketPath)), m_handler(std::move(handler))
{
}

CHandoverServer::~CHandoverServer()
{
    Stop();
}

bool CHandoverServer::Start()
{
    if (IsRunning())
        return true;
    const std::string path = kvpath::Utf8FromWide(m_path);
    sockaddr_un addr {};
    if (!MakeAddress(path, addr))
        return false;
    // The lock file itself stays on disk. What counts is the flock on the open descriptor, which
    // the kernel drops when the process dies.
    m_lock = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0)
        return false;
    if (::flock(m_lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lock);
        m_lock = -1;
        return false;
    }
    // Holding the lock, any socket left at the path belongs to a process
    // that is gone.
    ::unlink(path.c_str());
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The mode is narrowed before listen: connects are refused until then, so nobody gets in under
    // the mode the umask left. After a failure at any step, Stop takes back what was made.
    bool ok = m_listen >= 0 && ::bind(m_listen, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0 &&
              ::chmod(path.c_str(), 0600) == 0 && ::listen(m_listen, 8) == 0 && ::pipe2(m_wake, O_CLOEXEC) == 0;
    if (!ok) {
        Stop();
        return false;
    }
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Can be repeated, or follow a failed Start, since closed descriptors are set to -1. It waits for
// a request in progress, handler included, so the handler must not call it: the thread would join
// itself.
void CHandoverServer::Stop()
{
    if (m_thread.joinable()) {
        const char c = 'q';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    // Only a holder of the lock has m_listen set, so a server that lost the lock leaves the
    // winner's socket alone. The lock goes last, or this unlink could remove a successor's new
    // socket.
    if (m_listen >= 0) {
        ::close(m_listen);
        m_listen = -1;
        ::unlink(kvpath::Utf8FromWide(m_path).c_str());
    }
    for (int& fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
}

void CHandoverServer::Run()
{
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(p, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        // The wake byte is not read back, and it is checked before the listener, so a stop wins
        // over connections still queued.
        if (n < 0 || (p[1].revents & POLLIN))
            return;
        if (!(p[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Serve(fd);
        ::close(fd);
    }
}

void CHandoverServer::Serve(int fd)
{
    if (!PeerIsSameUser(fd)) {
        ++m_refused;
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kServeTimeoutMs);
    unsigned char head[4];
    if (!RecvAll(fd, reinterpret_cast<char*>(head), 4, deadline))
        return;  // a probe that only checks that we run
    const std::uint32_t size = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                               (std::uint32_t{head[2]} << 8) | head[3];
    if (size > kMaxRequest)
        return;
    std::string body(size, '\0');
    if (!RecvAll(fd, body.data(), size, deadline))
        return;
    std::vector<std::wstring> fields;
    std::size_t start = 0;
    // With "chat" and "1234" the NULs are at 4 and 9, so start goes 0, 5, 10 and the loop ends at
    // size 10. An empty field is a lone NUL.
    while (start < body.size()) {
        std::size_t end = body.find('\0', start);
        if (end == std::string::npos)
            return;  // every field ends with a NUL
        fields.push_back(kvpath::WideFromUtf8(std::string_view(body).substr(start, end - start)));
        start = end + 1;
    }
    if (fields.empty())
        return;
    const char ok = 'K';
    // The answer goes out before the handler runs, so Delivered tells the client that the request
    // was parsed, not that it was acted on.
    [[maybe_unused]] const ssize_t n = ::send(fd, &ok, 1, MSG_NOSIGNAL);
    if (m_handler)
        m_handler(fields);
}

}  // namespace kvhandover
